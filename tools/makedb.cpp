// makedb PATH: creates a new, empty document database at PATH from the schema.

#include "store/apperror.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: makedb PATH\n";
        return 2;
    }
    try {
        store::createDatabase(args[1]);
    } catch (const AppError &error) {
        err << error.text() << '\n';
        return 1;
    }
    return 0;
}
