#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

namespace Ui {
class TLoadingForm;
}

// The busy popup of a long import: borderless, on top, centred on the screen, with the
// entries done of the total, the entry at hand, and "取消", which stops after it. It
// takes the input while it is shown, so that nothing else starts in the middle.
class TLoadingForm : public QDialog
{
public:
    explicit TLoadingForm(QWidget *parent = nullptr);
    ~TLoadingForm() override;

    // Shows the popup with its caption, centred.
    void start(const QString &caption);
    // The entries done of the total and the one at hand; false once "取消" was pressed.
    bool progress(int done, int total, const QString &entry);
    bool cancelled() const { return m_cancelled; }
    // Work that cannot stop half-way shows no "取消".
    void setCancellable(bool cancellable);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cancel();

    std::unique_ptr<Ui::TLoadingForm> m_ui;
    bool m_cancelled = false;
    QElapsedTimer m_shown;
};
