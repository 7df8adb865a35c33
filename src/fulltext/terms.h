#pragma once

#include <QString>

#include <vector>

namespace fulltext {

// Text as it is kept and compared: lower case, each run of blanks and line breaks one
// blank, and none at all between a Han character and a Han character, letter or digit
// (Chinese has no spaces; a break between two of them is where a line ended, not where
// a word did, and a blank around a Latin word inside Chinese is a matter of taste).
QString normalized(const QString &text);
// The same, telling for each unit of the result the unit of text it came from.
QString normalized(const QString &text, std::vector<qsizetype> *sources);

std::vector<char32_t> codePoints(const QString &text);

// A term of the index: one character (its code point), or two adjacent ones. Exact, so
// that the documents holding a one- or two-character text are those holding its term.
using Term = quint64;

inline Term characterTerm(char32_t c)
{
    return c;
}

inline Term pairTerm(char32_t first, char32_t second)
{
    return (Term(1) << 42) | (Term(first) << 21) | second;
}

// Pairs are kept with their places in the text, characters without.
inline bool hasPositions(Term term)
{
    return term >> 42;
}

// A text's terms are every character (letters, digits, punctuation and blanks alike),
// and every pair of adjacent ones with the place of its first character
// (fulltext/postings builds them).

// What a document must hold to contain a searched text (normalized): its character when
// it is one, its pair when two, else pairs at these offsets from its start, which cover
// every character of it. Empty for an empty text.
struct SearchTerm
{
    Term term;
    quint32 offset;
};
std::vector<SearchTerm> searchTerms(const std::vector<char32_t> &points);

}
