#pragma once

// Chinese office text at random: characters drawn from the 3,755 common characters of
// GB 2312 (its first level) with a Zipf-like frequency, in clauses and sentences, with
// Latin words and numbers mixed in.

#include "store/gb2312.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace bench {

class ZipfText
{
public:
    explicit ZipfText(quint32 seed)
        : m_random(seed)
    {
        // The first level of GB 2312: rows 16 to 55, the last one short.
        for (int row = 0xB0; row <= 0xD7; ++row) {
            for (int cell = 0xA1; cell <= 0xFE; ++cell) {
                if (row == 0xD7 && cell > 0xF9)
                    break;
                const char pair[2] = {char(row), char(cell)};
                m_chars.push_back(store::gb2312::decode(pair, 2).at(0));
            }
        }
        // Ranks at random, so that common characters are not neighbours in the code.
        std::shuffle(m_chars.begin(), m_chars.end(), m_random);
        double sum = 0;
        for (size_t rank = 1; rank <= m_chars.size(); ++rank) {
            sum += 1.0 / double(rank);
            m_cumulative.push_back(sum);
        }
        for (double &c : m_cumulative)
            c /= sum;
        for (int i = 0; i < 2000; ++i) {
            QString word;
            const int length = 2 + int(m_random.bounded(8));
            for (int c = 0; c < length; ++c)
                word += QChar(char16_t('a' + m_random.bounded(26)));
            if (i % 7 == 0)
                word[0] = word[0].toUpper();
            m_words << word;
        }
    }

    int characterCount() const { return int(m_chars.size()); }

    // The character of a rank (0 the most common).
    QChar character(int rank) const { return m_chars[size_t(rank)]; }

    QChar nextCharacter()
    {
        const double u = m_random.generateDouble();
        const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u);
        return m_chars[size_t(std::min<std::ptrdiff_t>(at - m_cumulative.begin(), std::ptrdiff_t(m_chars.size()) - 1))];
    }

    // About utf8Bytes of text (UTF-8), ending with a full sentence.
    QString text(qint64 utf8Bytes)
    {
        QString text;
        text.reserve(int(utf8Bytes / 3 + 64));
        qint64 bytes = 0;
        int clause = 0;
        while (bytes < utf8Bytes) {
            const quint32 roll = m_random.bounded(1000);
            if (roll < 20) {
                const QString &word = m_words[int(std::min<quint32>(m_random.bounded(2000), m_random.bounded(2000)))];
                text += QLatin1Char(' ') + word + QLatin1Char(' ');
                bytes += word.size() + 2;
            } else if (roll < 30) {
                const QString number = QString::number(m_random.bounded(10000));
                text += number;
                bytes += number.size();
            } else {
                text += nextCharacter();
                bytes += 3;
            }
            if (++clause % 12 == 0) {
                text += clause % 36 == 0 ? QStringLiteral("。") : QStringLiteral("，");
                bytes += 3;
                if (clause % 360 == 0) {
                    text += QLatin1Char('\n');
                    ++bytes;
                }
            }
        }
        return text;
    }

    QRandomGenerator &random() { return m_random; }

private:
    QRandomGenerator m_random;
    std::vector<QChar> m_chars;
    std::vector<double> m_cumulative;
    QStringList m_words;
};

}
