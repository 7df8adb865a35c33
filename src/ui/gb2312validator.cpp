#include "ui/gb2312validator.h"

#include "store/gb2312.h"

#include <QLineEdit>

Gb2312Validator::Gb2312Validator(int maxBytes, QLineEdit *box)
    : QValidator(box)
    , m_maxBytes(maxBytes)
    , m_before(box->text())
{
    connect(box, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
}

QString Gb2312Validator::tooLong() const
{
    return m_tooLong.isEmpty() ? QStringLiteral("最多 %1 个字节（一个汉字占两个字节）。").arg(m_maxBytes) : m_tooLong;
}

QValidator::State Gb2312Validator::validate(QString &input, int &position) const
{
    // One line: a pasted break or tab is a blank (a break of two characters one blank);
    // other control characters, which nothing shows and no search finds, go.
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i] == QLatin1Char('\r') && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
            input.remove(i, 1);
            if (position > i)
                --position;
        }
        if (input[i] == QLatin1Char('\r') || input[i] == QLatin1Char('\n') || input[i] == QLatin1Char('\t')) {
            input[i] = QLatin1Char(' ');
        } else if (input[i].category() == QChar::Other_Control) {
            input.remove(i--, 1);
            if (position > i + 1)
                --position;
        }
    }
    const qsizetype at = store::gb2312::firstUnencodable(input);
    if (at >= 0) {
        const qsizetype width = input[at].isHighSurrogate() && at + 1 < input.size() ? 2 : 1;
        m_refusal = QStringLiteral("“%1”无法保存：它不在 GB 2312 字符集中。").arg(input.mid(at, width));
        return Invalid;
    }
    qsizetype bytes = store::gb2312::byteLength(input);
    if (bytes > m_maxBytes) {
        m_refusal = tooLong();
        // What was added ends at the caret; a paste keeps its start, as much as fits. Every
        // character left is one byte or two.
        const qsizetype added = input.size() - m_before.size();
        if (added <= 1 || !m_cutsPastes)
            return Invalid;
        const qsizetype start = qMax<qsizetype>(0, position - added);
        qsizetype end = position;
        while (end > start && bytes > m_maxBytes)
            bytes -= store::gb2312::unitBytes(input[--end]);
        if (bytes > m_maxBytes)
            return Invalid;
        input.remove(end, position - end);
        position = int(end);
        if (input == m_before)
            return Invalid;
        m_refusal.clear();
        if (onCut) {
            const QString said = tooLong();
            const bool stop = said.endsWith(QChar(0x3002)) || said.endsWith(QLatin1Char('.'));
            onCut(said + (stop ? QString() : QStringLiteral("。")) + QStringLiteral("超出的部分已截去。"));
        }
        return Acceptable;
    }
    m_refusal.clear();
    return Acceptable;
}
