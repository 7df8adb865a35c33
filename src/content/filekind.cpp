/*
 * Sorts an extension into a kind by comparing its ASCII-upper-cased form with fixed names, so
 * "jpg", "Jpg" and "JPG" all give Image, while any other letter stays unchanged.
 */
#include "content/filekind.h"

namespace content {

QString upperAscii(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}

FileKind fileKind(const QString &ext)
{
    const QString upper = upperAscii(ext);
    if (upper == QLatin1String("BMP") || upper == QLatin1String("JPG") || upper == QLatin1String("JPEG")
        || upper == QLatin1String("TIF") || upper == QLatin1String("GIF"))
        return FileKind::Image;
    if (upper == QLatin1String("PDF"))
        return FileKind::Pdf;
    return FileKind::Other;
}

bool turnsPages(const QString &ext)
{
    return upperAscii(ext) == QLatin1String("TIF");
}

}
