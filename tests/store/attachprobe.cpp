// attachprobe PATH: exits 0 when the database at PATH opens, 1 when it does not.

#include "store/database.h"
#include "store/databaseerror.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    store::Database db;
    try {
        db.open(app.arguments().value(1));
        db.close();
    } catch (const store::DatabaseError &error) {
        qInfo("%s", error.what());
        return 1;
    }
    return 0;
}
