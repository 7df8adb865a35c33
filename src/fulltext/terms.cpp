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

// A term as a number: FNV-1a over its kind and characters, kept positive. Two terms of
// one number only add a candidate, which the text itself then rules out.
qint64 term(char kind, const char32_t *chars, int count)
{
    quint64 hash = 14695981039346656037ULL;
    auto add = [&hash](quint32 value) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ULL;
        }
    };
    add(quint32(kind));
    for (int i = 0; i < count; ++i)
        add(chars[i]);
    return qint64(hash & 0x7FFFFFFFFFFFFFFFULL);
}

// The code point at i, moving i past it; a lone surrogate stands for itself.
char32_t nextPoint(const QString &text, qsizetype &i)
{
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();)
        points.push_back(nextPoint(text, i));
    return points;
}

void sortUnique(std::vector<qint64> &terms)
{
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
}

// Walks the runs of Han characters and of word characters of a text.
template<typename HanRun, typename WordRun>
void runs(const std::vector<char32_t> &points, HanRun &&han, WordRun &&word)
{
    size_t i = 0;
    while (i < points.size()) {
        size_t end = i;
        if (isHan(points[i])) {
            while (end < points.size() && isHan(points[end]))
                ++end;
            han(&points[i], int(end - i), i, end);
        } else if (isWordChar(points[i])) {
            while (end < points.size() && isWordChar(points[end]))
                ++end;
            word(&points[i], int(end - i), i, end);
        } else {
            ++end;
        }
        i = end;
    }
}

}

QString normalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    char32_t last = 0;
    bool blank = false;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = nextPoint(text, i);
        if (QChar::isSpace(c) || c == 0) {
            blank = true;
            continue;
        }
        // No blank stays beside a Han character, unless punctuation is on the other side:
        // "PAM 的配置" and "PAM的配置" are one text.
        const bool joined = (isHan(last) && (isHan(c) || isWordChar(c))) || (isWordChar(last) && isHan(c));
        if (blank && !out.isEmpty() && !joined)
            out += QLatin1Char(' ');
        blank = false;
        const char32_t lower = QChar::toLower(c);
        if (QChar::requiresSurrogates(lower)) {
            out += QChar(QChar::highSurrogate(lower));
            out += QChar(QChar::lowSurrogate(lower));
        } else {
            out += QChar(char16_t(lower));
        }
        last = c;
    }
    return out;
}

std::vector<qint64> documentTerms(const QString &text)
{
    std::vector<qint64> terms;
    runs(
        codePoints(text),
        [&terms](const char32_t *run, int count, size_t, size_t) {
            for (int i = 0; i < count; ++i) {
                terms.push_back(term('h', run + i, 1));
                if (i + 1 < count)
                    terms.push_back(term('h', run + i, 2));
            }
        },
        [&terms](const char32_t *run, int count, size_t, size_t) {
            if (count < 3)
                terms.push_back(term('w', run, count));
            for (int i = 0; i + 3 <= count; ++i)
                terms.push_back(term('w', run + i, 3));
        });
    sortUnique(terms);
    return terms;
}

bool isOneTerm(const QString &text)
{
    const std::vector<char32_t> points = codePoints(text);
    return !points.empty() && points.size() <= 2 && std::all_of(points.begin(), points.end(), isHan);
}

std::vector<qint64> searchTerms(const QString &text)
{
    const std::vector<char32_t> points = codePoints(text);
    std::vector<qint64> terms;
    runs(
        points,
        [&terms](const char32_t *run, int count, size_t, size_t) {
            if (count == 1)
                terms.push_back(term('h', run, 1));
            for (int i = 0; i + 1 < count; ++i)
                terms.push_back(term('h', run + i, 2));
        },
        [&terms, &points](const char32_t *run, int count, size_t begin, size_t end) {
            // A word at the text's edge may be part of a longer one in the document.
            const bool whole = begin > 0 && end < points.size();
            if (count < 3 && whole)
                terms.push_back(term('w', run, count));
            for (int i = 0; i + 3 <= count; ++i)
                terms.push_back(term('w', run + i, 3));
        });
    sortUnique(terms);
    return terms;
}

}
