#pragma once

#include <QString>

#include <vector>

namespace fulltext {

// Text as it is kept and compared: lower case, each run of blanks and line breaks one
// blank, and none at all between a Han character and a Han character, letter or digit
// (Chinese has no spaces; a break between two of them is where a line ended, not where
// a word did, and a blank around a Latin word inside Chinese is a matter of taste).
QString normalized(const QString &text);

// The terms a text is found by, as numbers, sorted and without repeats: every Han
// character and every pair of adjacent ones (the index finds one- and two-character
// words, and longer ones through their pairs), and for other letters and digits each
// word's runs of three (whole words when shorter). Takes normalized text.
std::vector<qint64> documentTerms(const QString &text);

// Whether a normalized text is one term exactly (one or two Han characters), so that
// the documents holding that term hold the text.
bool isOneTerm(const QString &text);

// The terms a document must hold to contain a searched text (normalized): its pairs, a
// lone Han character, the runs of three of its words, and a short word that the text
// shows whole. Empty when the text gives none (a short word cut at its edge).
std::vector<qint64> searchTerms(const QString &text);

}
