#include "ui/recordbinder.h"

#include "ui/gb2312validator.h"

#include "store/cacheddataset.h"
#include "store/gb2312.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// An empty text is stored as null, as a data-aware editor does.
store::Value fieldValue(const QString &text)
{
    return text.isEmpty() ? store::Value() : store::Value(text);
}

// Remarks keep Windows line breaks (CR LF), which every workstation shows as breaks;
// the editor works with LF alone.
QString shownRemark(QString stored)
{
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString storedRemark(QString shown)
{
    return shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

}

RecordBinder::RecordBinder(store::CachedDataSet &data, int titleField, int memoField, QLineEdit *title,
                           QPlainTextEdit *memo, std::function<void()> startEdit, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_startEdit(std::move(startEdit))
    , m_titleField(titleField)
    , m_memoField(memoField)
    , m_memoBytes(data.field(memoField).size)
    , m_title(title)
    , m_memo(memo)
{
    auto *validator = new Gb2312Validator(data.field(titleField).size, m_title);
    m_title->setValidator(validator);
    connect(m_title, &QLineEdit::inputRejected, this, [this, validator] {
        if (refused)
            refused(QStringLiteral("标题") + validator->lastRefusal());
    });
    validator->onCut = [this](const QString &why) {
        if (refused)
            refused(QStringLiteral("标题") + why);
    };
    connect(m_title, &QLineEdit::textEdited, this, &RecordBinder::titleEdited);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &RecordBinder::memoChanged);
    m_memo->setTabChangesFocus(true);
    m_memo->installEventFilter(this);
}

bool RecordBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_memo || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier || m_memo->isReadOnly())
        return false;
    m_memo->insertPlainText(QStringLiteral("\t"));
    return true;
}

void RecordBinder::refresh()
{
    // While typing starts an edit, the row's fresh values wait for the typed text.
    if (m_starting)
        return;
    m_showing = true;
    // While a row is being edited the caret stays where it was, so that typing goes on
    // where it went.
    const store::CachedDataSet::State state = m_data.state();
    const bool editing = state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert;
    const QString title = store::toText(m_data.value(m_titleField));
    if (m_title->text() != title) {
        const int caret = m_title->cursorPosition();
        m_title->setText(title);
        if (editing)
            m_title->setCursorPosition(caret);
    }
    const QString memo = shownRemark(store::toText(m_data.value(m_memoField)));
    if (m_memo->toPlainText() != memo) {
        const int caret = m_memo->textCursor().position();
        m_memo->setPlainText(memo);
        if (editing) {
            QTextCursor cursor = m_memo->textCursor();
            cursor.setPosition(qMin(caret, int(memo.size())));
            m_memo->setTextCursor(cursor);
        }
    }
    m_memoShown = memo;
    m_showing = false;
}

bool RecordBinder::startEditing()
{
    m_starting = true;
    try {
        m_startEdit();
    } catch (...) {
        // The row cannot be edited now: what was typed goes.
        m_starting = false;
        refresh();
        throw;
    }
    m_starting = false;
    const store::CachedDataSet::State state = m_data.state();
    if (state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert)
        return true;
    refresh();
    return false;
}

void RecordBinder::titleEdited(const QString &text)
{
    if (startEditing())
        m_data.setValue(m_titleField, fieldValue(text));
}

void RecordBinder::memoChanged()
{
    if (m_showing)
        return;
    QString text = m_memo->toPlainText();
    if (store::gb2312::firstUnencodable(storedRemark(text)) >= 0) {
        if (refused)
            refused(QStringLiteral("备注里有 GB 2312 字符集之外的字符，无法保存。"));
        showMemo(m_memoShown, qMax(0, m_memo->textCursor().position() - int(text.size() - m_memoShown.size())));
        return;
    }
    if (store::gb2312::byteLength(storedRemark(text)) > m_memoBytes) {
        // What was added lies between what the text kept of its start and of its end; a
        // paste keeps its own start, as much as fits. A character typed into a full box
        // is refused.
        const QString tooLong = QStringLiteral("备注最多 %1 个字节（一个汉字占两个字节）。").arg(m_memoBytes);
        qsizetype head = 0;
        while (head < m_memoShown.size() && head < text.size() && m_memoShown[head] == text[head])
            ++head;
        qsizetype tail = 0;
        while (tail < m_memoShown.size() - head && tail < text.size() - head
               && m_memoShown[m_memoShown.size() - 1 - tail] == text[text.size() - 1 - tail])
            ++tail;
        qsizetype end = text.size() - tail;
        qint64 bytes = store::gb2312::byteLength(storedRemark(text));
        while (end > head && bytes > m_memoBytes) {
            --end;
            // A line break is stored as two bytes.
            bytes -= text[end] == QLatin1Char('\n') ? 2 : store::gb2312::unitBytes(text[end]);
        }
        const bool cut = bytes <= m_memoBytes && end > head;
        if (refused)
            refused(cut ? tooLong + QStringLiteral("超出的部分已截去。") : tooLong);
        if (!cut) {
            showMemo(m_memoShown, int(head));
            return;
        }
        text.remove(end, text.size() - tail - end);
        showMemo(text, int(end));
    }
    if (!startEditing())
        return;
    m_memoShown = text;
    m_data.setValue(m_memoField, fieldValue(storedRemark(text)));
}

void RecordBinder::showMemo(const QString &text, int caret)
{
    m_showing = true;
    m_memo->setPlainText(text);
    QTextCursor cursor = m_memo->textCursor();
    cursor.setPosition(qMin(caret, int(text.size())));
    m_memo->setTextCursor(cursor);
    m_showing = false;
}
