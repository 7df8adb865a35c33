#include "ui/tloadingform.h"

#include "ui_tloadingform.h"

#include "ui/application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

TLoadingForm::TLoadingForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::TLoadingForm>())
{
    m_ui->setupUi(this);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &TLoadingForm::cancel);
    qApp->installEventFilter(this);
    ++s_up;
}

TLoadingForm::~TLoadingForm()
{
    --s_up;
    qApp->removeEventFilter(this);
}

// The window below takes no input meanwhile; other windows (this one, a question asked
// meanwhile) do. Not modal: a modal popup would keep the window from being closed.
bool TLoadingForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !parentWidget() || widget->window() != parentWidget()->window())
            return false;
        // A shortcut of the window is overridden, and so never fires.
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void TLoadingForm::start(const QString &caption)
{
    m_ui->Panel2->setText(caption);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    repaint();
}

bool TLoadingForm::progress(int done, int total, const QString &entry)
{
    m_ui->ProgressBar1->setMaximum(total);
    m_ui->ProgressBar1->setValue(done);
    // The name changes ten times a second at most: laying out and painting a name for
    // each of thousands of small entries would cost more than storing them.
    if (!m_shown.isValid() || m_shown.elapsed() >= 100 || done == total) {
        m_ui->EntryName->setText(entry);
        m_shown.start();
    }
    // The popup and the window repaint, and "取消" can be pressed, between entries; a
    // request to end the program stops the work the same way.
    QApplication::processEvents();
    return !m_cancelled && !Application::endRequested();
}

void TLoadingForm::showPercent()
{
    m_ui->ProgressBar1->setFormat(QStringLiteral("%p%"));
}

// Esc means "取消"; nothing closes the popup while the work goes on.
void TLoadingForm::reject()
{
    cancel();
}

void TLoadingForm::closeEvent(QCloseEvent *event)
{
    cancel();
    event->ignore();
}

void TLoadingForm::setCancellable(bool cancellable)
{
    m_ui->CancelButton->setVisible(cancellable);
}

void TLoadingForm::cancel()
{
    if (m_ui->CancelButton->isHidden())
        return;
    m_cancelled = true;
    m_ui->CancelButton->setEnabled(false);
}
