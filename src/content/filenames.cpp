/*
 * Reads extensions from file names under the current rule and the older rule. Also cuts text to a
 * byte budget, counted either per UTF-16 unit in the database's encoding or in the file system's
 * encoding.
 */
#include "content/filenames.h"

#include "store/gb2312.h"

#include <QFile>

namespace content {

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString olderExtensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // Takes four characters after the first '.': for "a.b.c.docx" the first dot is at 1 and mid(2,
    // 4) gives "b.c.".
    return dot < 0 ? QString() : fileName.mid(dot + 1, 4);
}

namespace {

int lengthOf(QStringView text, Bytes in)
{
    if (in == Bytes::FileSystem)
        return int(QFile::encodeName(text.toString()).size());
    int bytes = 0;
    for (const QChar unit : text)
        bytes += store::gb2312::unitBytes(unit);
    return bytes;
}

}

QString cutToBytes(const QString &text, int maxBytes, Bytes in)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character, kept whole or left out.
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = lengthOf(QStringView(text).mid(end, width), in);
        // Stops at the first character that would overflow, so a budget of 0 gives an empty
        // string.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += width;
    }
    return text.left(end);
}

QString cutNameToBytes(const QString &name, int maxBytes, Bytes in)
{
    if (lengthOf(name, in) <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0, so a name such as ".profile" has no suffix and is cut as a whole.
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    const int suffixBytes = lengthOf(suffix, in);
    // A suffix over half the budget would leave too little stem, so the name is then cut from its
    // start and may lose its extension.
    if (suffix.isEmpty() || suffixBytes > maxBytes / 2)
        return cutToBytes(name, maxBytes, in);
    return cutToBytes(name.left(dot), maxBytes - suffixBytes, in) + suffix;
}

}
