#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace store {
class CachedDataSet;
}

// Binds the title and remark editors to the current item: they show its fields, and
// typing into them starts editing the row (through startEdit) and changes the field.
// With no row at all, or when the edit cannot start, typing is undone. In the remark Tab
// moves on, and Ctrl+Tab types a tab.
class RecordBinder : public QObject
{
public:
    RecordBinder(store::CachedDataSet &data, int titleField, int memoField, QLineEdit *title,
                 QPlainTextEdit *memo, std::function<void()> startEdit, QObject *parent = nullptr);

    // Shows the current row's values again.
    void refresh();

    // Told why typed text was not taken, or a pasted one cut.
    std::function<void(const QString &why)> refused;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void titleEdited(const QString &text);
    void memoChanged();
    void showMemo(const QString &text, int caret);
    bool startEditing();

    store::CachedDataSet &m_data;
    std::function<void()> m_startEdit;
    int m_titleField;
    int m_memoField;
    int m_memoBytes;
    QLineEdit *m_title;
    QPlainTextEdit *m_memo;
    QString m_memoShown;
    bool m_showing = false;
    bool m_starting = false;
};
