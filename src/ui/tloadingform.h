#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

namespace Ui {
class TLoadingForm;
}

// The busy popup of a long import: borderless, on top, centred on the screen, with the
// entries done of the total, the entry at hand, and "取消", which stops after it. While
// it is shown, its window takes no input, so that nothing else starts in the middle; it
// can still be closed, so that the window may offer to stop the work and end.
class TLoadingForm : public QDialog
{
public:
    explicit TLoadingForm(QWidget *parent = nullptr);
    ~TLoadingForm() override;
    // Whether a popup is up: some work is going on that turns the event loop.
    static bool anyUp() { return s_up > 0; }

    // Shows the popup with its caption, centred.
    void start(const QString &caption);
    // The entries done of the total and the one at hand; false once "取消" was pressed.
    bool progress(int done, int total, const QString &entry);
    bool cancelled() const { return m_cancelled; }
    // Work that cannot stop half-way shows no "取消".
    void setCancellable(bool cancellable);
    // The bar tells a share ("52%") instead of counted entries ("52 / 100").
    void showPercent();
    // Stops the work after the entry at hand, as "取消" does.
    void cancel();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TLoadingForm> m_ui;
    bool m_cancelled = false;
    QElapsedTimer m_shown;
    static inline int s_up = 0;
};
