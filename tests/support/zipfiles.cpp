/*
 * Builds a zip in memory through libzip. The parts are written to a file in a temporary folder,
 * and its bytes are read back before the folder is removed.
 */
#include "zipfiles.h"

#include "fixturefiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

QByteArray zipOf(const std::vector<std::pair<const char *, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("parts.zip")));
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot make a zip");
    for (const auto &[name, bytes] : parts) {
        // With freep 0 the buffer is borrowed and only read at zip_close, so the bytes must live
        // until then; here parts holds them.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0)
            qFatal("cannot add to a zip");
    }
    if (zip_close(archive) != 0)
        qFatal("cannot write a zip");
    return fixtures::readBytes(QString::fromLocal8Bit(path));
}
