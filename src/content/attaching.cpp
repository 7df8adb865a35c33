#include "content/attaching.h"

#include "store/gb2312.h"

#include <QFileInfo>

namespace content {

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1, 4);
}

QString cutToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character; it never fits the database, but is kept whole.
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = text[end].unicode() < 0x80 ? 1 : 2 * int(width);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += width;
    }
    return text.left(end);
}

AttachedFields fieldsFromPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    AttachedFields fields{cutToBytes(path, 80), cutToBytes(name, 80), cutToBytes(extensionOf(name), 10)};
    store::gb2312::encode(fields.fileName, QStringLiteral("FILENAME"));
    store::gb2312::encode(fields.title, QStringLiteral("TITLE"));
    store::gb2312::encode(fields.ext, QStringLiteral("EXT"));
    return fields;
}

}
