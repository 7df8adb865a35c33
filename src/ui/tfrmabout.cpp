/*
 * Sets up the About dialog from its form: a picture painted in code, the maker's name drawn twice
 * as a shadowed title, a serif version label, and two labels that act as links. The links get a
 * hover look and open through the Shell when pressed, both handled in this dialog's event filter.
 * The dialog is then sized to its contents and centred on its screen.
 */
#include "ui/tfrmabout.h"

#include "ui_tfrmabout.h"

#include "ui/icons.h"
#include "ui/shell.h"

#include <QDir>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// The product's picture, drawn here: a stack of folders under the program's name.
QPixmap productPicture()
{
    // The picture is 140 by 234 pixels; the gradient runs its whole height, navy at the top to
    // steel blue at the bottom.
    QPixmap picture(140, 234);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 234);
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(70, 130, 180));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each folder is 6 px further right, 18 px higher and a darker yellow: i = 3 lands at (40, 66)
    // with green 155. Later ones paint over earlier ones, giving the stack.
    for (int i = 0; i < 4; ++i) {
        const QRect folder(22 + i * 6, 120 - i * 18, 90, 60);
        painter.setBrush(QColor(255, 215 - i * 20, 0));
        painter.setPen(QColor(120, 80, 0));
        painter.drawRoundedRect(folder, 4, 4);
    }
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    // The name sits in the bottom band, y 190 to 224, centred across the full width.
    painter.drawText(QRect(0, 190, 140, 34), Qt::AlignCenter, QStringLiteral("汇笺"));
    return picture;
}

}

TFrmAbout::TFrmAbout(Shell &shell, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFrmAbout>())
    , m_shell(shell)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("关于"));
    setFixedWidth(580);
    m_ui->Image1->setPixmap(productPicture());

    // The maker's name twice: black below, yellow over it a little up and to the left.
    QFont title;
    title.setPixelSize(32);
    title.setBold(true);
    for (QLabel *label : {m_ui->Label1, m_ui->Label2}) {
        label->setFont(title);
        label->setText(makerName());
        // A transparent background lets the black copy show around the yellow one above it.
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    m_ui->Label1->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_ui->Label2->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    // raise() puts the yellow copy above the black one in stacking order.
    m_ui->Label2->raise();

    QFont version(QStringLiteral("Times New Roman"));
    version.setStyleHint(QFont::Serif);
    version.setPixelSize(19);
    version.setBold(true);
    version.setItalic(true);
    m_ui->Label9->setFont(version);
    m_ui->Label9->setStyleSheet(QStringLiteral("color: navy;"));

    m_ui->Label4->setText(productPage());
    m_ui->Label8->setText(mailAddress());
    m_ui->Label6->setText(QStringLiteral("电话：010-00000000"));
    for (QLabel *label : {m_ui->Label5, m_ui->Label6}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setStyleSheet(QStringLiteral("color: navy;"));
    }
    for (QLabel *link : {m_ui->Label4, m_ui->Label8}) {
        QFont font = link->font();
        font.setPixelSize(16);
        font.setBold(true);
        link->setFont(font);
        // Starts in the unhovered look; the filter installed next switches it on Enter and Leave.
        setLinkLook(link, false);
        link->installEventFilter(this);
    }
    m_ui->SpeedButton1->setIcon(themeIcon(QStringLiteral("actions/system-log-out"), 16));
    connect(m_ui->SpeedButton1, &QPushButton::clicked, this, &QDialog::accept);

    adjustSize();
    // Centring uses rect() after adjustSize(), so the final size is what gets centred; with no
    // screen the position is left as it is.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::setDataPlace(const QString &database)
{
    m_ui->lblDataPlace->setText(QStringLiteral("数据库：%1").arg(QDir::toNativeSeparators(database)));
}

QString TFrmAbout::makerName()
{
    return QStringLiteral("汇笺软件");
}

QString TFrmAbout::productPage()
{
    return QStringLiteral("http://www.example.com/huijian/");
}

QString TFrmAbout::mailAddress()
{
    return QStringLiteral("service@example.com");
}

QString TFrmAbout::demonstrationPage()
{
    return QStringLiteral("http://www.example.com/huijian/demo/");
}

void TFrmAbout::setLinkLook(QLabel *label, bool hovered)
{
    QFont font = label->font();
    // Hovered: underlined, bright blue, pointing hand. Otherwise no underline, navy and an arrow.
    font.setUnderline(hovered);
    label->setFont(font);
    label->setStyleSheet(hovered ? QStringLiteral("color: rgb(0, 0, 255);") : QStringLiteral("color: rgb(0, 0, 128);"));
    label->setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TFrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Only the two link labels are handled here; every other event goes on to QDialog.
    if (label && (label == m_ui->Label4 || label == m_ui->Label8)) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkLook(label, true);
            break;
        case QEvent::Leave:
            setLinkLook(label, false);
            break;
        case QEvent::MouseButtonPress:
            // Label4 opens the product page; Label8 becomes a mailto: link, so the desktop opens
            // its mail program. Returning true consumes the press.
            m_shell.openUrl(label == m_ui->Label4 ? productPage() : QStringLiteral("mailto:") + mailAddress());
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
