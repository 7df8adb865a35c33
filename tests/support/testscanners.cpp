#include "testscanners.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// One folder for the whole program, its files written anew for each object: a backend
// keeps the folder it first read its configuration from for as long as the program runs.
const QTemporaryDir &configFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

}

TestScanners::TestScanners(Pages pages)
    : m_before(qgetenv("SANE_CONFIG_DIR"))
    , m_hadBefore(qEnvironmentVariableIsSet("SANE_CONFIG_DIR"))
{
    write(configFolder().filePath(QStringLiteral("dll.conf")), pages == Pages::None ? QByteArray() : "test\n");
    QByteArray conf = "number_of_devices 2\n"
                      "test-picture \"Grid\"\n"
                      "br_x 80.0\n"
                      "br_y 100.0\n";
    // The backend sleeps this many microseconds before each block it hands over.
    if (pages == Pages::Slow)
        conf += "read-delay true\nread-delay-duration 200000\n";
    write(configFolder().filePath(QStringLiteral("test.conf")), conf);
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(configFolder().path()));
}

TestScanners::~TestScanners()
{
    if (m_hadBefore)
        qputenv("SANE_CONFIG_DIR", m_before);
    else
        qunsetenv("SANE_CONFIG_DIR");
}
