/*
 * Turns text into the index's form and picks the terms a search needs. normalized folds case and
 * collapses blanks one code point at a time: nextPoint steps over surrogate pairs, and the isHan
 * and isWordChar tests decide where a blank is dropped. When the optional sources vector is given,
 * it receives one entry for each UTF-16 unit written, so it grows in step with the result.
 * codePoints splits a normalized text for searchTerms.
 */
#include "fulltext/terms.h"

#include <algorithm>

namespace fulltext {

namespace {

bool isHan(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x2FFFF);
}

bool isWordChar(char32_t c)
{
    return !isHan(c) && QChar::isLetterOrNumber(c);
}

// QChar's own answers, asked only of what is neither ASCII nor Han: most of a text is.
bool isBlank(char32_t c)
{
    // In ASCII the blanks are space, tab through carriage return, and NUL.
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r') || c == 0;
    return !isHan(c) && QChar::isSpace(c);
}

char32_t lowered(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return isHan(c) ? c : QChar::toLower(c);
}

// The code point at i, moving i past it; a lone surrogate stands for itself.
char32_t nextPoint(const QString &text, qsizetype &i)
{
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

}

std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();)
        points.push_back(nextPoint(text, i));
    return points;
}

QString normalized(const QString &text)
{
    return normalized(text, nullptr);
}

QString normalized(const QString &text, std::vector<qsizetype> *sources)
{
    QString out;
    out.reserve(text.size());
    // Holds the previous kept code point before lowering, and 0 at the start, which is neither Han
    // nor a word character, so nothing is joined to the first character.
    char32_t last = 0;
    bool blank = false;
    qsizetype blankAt = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        const char32_t c = nextPoint(text, i);
        if (isBlank(c)) {
            // The one blank written for a run maps back to where the run began.
            if (!blank)
                blankAt = at;
            blank = true;
            continue;
        }
        // No blank stays beside a Han character, unless punctuation is on the other side:
        // "PAM 的配置" and "PAM的配置" are one text.
        const bool joined = (isHan(last) && (isHan(c) || isWordChar(c))) || (isWordChar(last) && isHan(c));
        // A run at the start is never written because out is still empty, and one at the end is
        // never written because only a following non-blank writes it: "  a\n\n b " gives "a b".
        if (blank && !out.isEmpty() && !joined) {
            out += QLatin1Char(' ');
            if (sources)
                sources->push_back(blankAt);
        }
        blank = false;
        const char32_t lower = lowered(c);
        // A lowered point beyond the BMP takes two units, and each unit gets its own entry in
        // sources.
        if (QChar::requiresSurrogates(lower)) {
            out += QChar(QChar::highSurrogate(lower));
            out += QChar(QChar::lowSurrogate(lower));
            if (sources)
                sources->insert(sources->end(), {at, at + 1});
        } else {
            out += QChar(char16_t(lower));
            if (sources)
                sources->push_back(at);
        }
        last = c;
    }
    return out;
}

std::vector<SearchTerm> searchTerms(const std::vector<char32_t> &points)
{
    if (points.empty())
        return {};
    if (points.size() == 1)
        return {{characterTerm(points[0]), 0}};
    std::vector<SearchTerm> terms;
    // Pairs start at even offsets; when the last possible start is odd, one more pair covers the
    // final character. For 5 points, last is 3, the loop adds pairs at 0 and 2, and the extra pair
    // at 3 covers points 3 and 4. For 4 points, last is 2 and no extra pair is needed.
    const size_t last = points.size() - 2;
    for (size_t i = 0; i <= last; i += 2)
        terms.push_back({pairTerm(points[i], points[i + 1]), quint32(i)});
    if (last % 2 != 0)
        terms.push_back({pairTerm(points[last], points[last + 1]), quint32(last)});
    return terms;
}

}
