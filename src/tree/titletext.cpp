/*
 * Flattens a title into one line: line breaks and tabs become blanks, and other control characters
 * are dropped.
 */
#include "tree/titletext.h"

namespace tree {

QString oneLineTitle(QString text)
{
    // CR LF is replaced first so that it gives one blank, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            line += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            line += c;
    }
    return line;
}

}
