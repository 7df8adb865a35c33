/*
 * Stacks one page per preview kind and switches among them as showPreview is handed a
 * content::ObjectPreview. The image and text pages are refilled on every call, the icon and
 * summary labels on the summary and converting kinds, and the PDF page draws from a document the
 * object's back end owns.
 */
#include "ui/containerview.h"

#include "ui/markedpdfview.h"

#include "ui/icons.h"

#include "content/objectdocument.h"
#include "ui/imageview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfView>
#include <QPlainTextEdit>

using Kind = content::ObjectPreview::Kind;

ContainerView::ContainerView(QPdfDocument *document, QWidget *parent)
    : QStackedWidget(parent)
    , m_image(new ImageView(this))
    , m_text(new QPlainTextEdit(this))
    , m_pdf(new MarkedPdfView(this))
    , m_icon(new QLabel)
    , m_summary(new QLabel)
    , m_unshowable(new QLabel(QStringLiteral("无法显示此文档对象。"), this))
{
    setObjectName(QStringLiteral("OleContainer"));
    setFrameShape(QFrame::NoFrame);
    m_image->setNaturalSize(true);
    m_text->setReadOnly(true);
    m_text->setObjectName(QStringLiteral("ContainerText"));
    m_pdf->setDocument(document);
    m_pdf->setPageMode(QPdfView::PageMode::MultiPage);
    // Office pages fit the viewer's width as a PDF's do, also when it is narrowed.
    m_pdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    auto *summary = new QWidget(this);
    auto *row = new QHBoxLayout(summary);
    row->addWidget(m_icon);
    row->addWidget(m_summary, 1);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_unshowable->setAlignment(Qt::AlignCenter);

    // The order of these addWidget calls must match the Page enum, since page() and
    // setCurrentIndex use its values as indices: Empty is 0, Image 1, up to Unshowable 5.
    addWidget(new QWidget(this)); // Empty
    addWidget(m_image);
    addWidget(m_text);
    addWidget(m_pdf);
    addWidget(summary);
    addWidget(m_unshowable);
}

ContainerView::~ContainerView()
{
    // Detaches the back end's document so the view no longer refers to it once this widget goes.
    m_pdf->setDocument(nullptr);
}

QString ContainerView::shownText() const
{
    return m_text->toPlainText();
}

QPixmap ContainerView::summaryIcon() const
{
    return m_icon->pixmap();
}

QString ContainerView::summaryText() const
{
    return m_summary->text();
}

void ContainerView::showPreview(const content::ObjectPreview &preview)
{
    // Image and text are cleared whenever another kind comes, so a previous file's picture or text
    // does not stay on a hidden page.
    m_image->setImage(preview.kind == Kind::Image ? preview.image : QImage());
    m_text->setPlainText(preview.kind == Kind::Text ? preview.text : QString());
    switch (preview.kind) {
    case Kind::Empty:
        setCurrentIndex(Empty);
        break;
    case Kind::Image:
        setCurrentIndex(Image);
        break;
    case Kind::Text:
        setCurrentIndex(Text);
        break;
    case Kind::Pdf:
        setCurrentIndex(Pdf);
        break;
    case Kind::Summary: {
        // Name, type and size always; the text only when there is one.
        QStringList lines{preview.name, preview.type, preview.size};
        if (!preview.text.isEmpty())
            lines << preview.text;
        // The file type's icon at 48 by 48 pixels, taken from the packed file's path.
        m_icon->setPixmap(fileTypeIcon(preview.path, 48).pixmap(48, 48));
        m_summary->setText(lines.join(QLatin1Char('\n')));
        setCurrentIndex(Summary);
        break;
    }
    case Kind::Unshowable:
        setCurrentIndex(Unshowable);
        break;
    case Kind::Converting:
        // While a conversion runs, the summary page is reused with the type icon and a waiting
        // message.
        m_icon->setPixmap(fileTypeIcon(preview.path, 48).pixmap(48, 48));
        m_summary->setText(QStringLiteral("正在生成预览…"));
        setCurrentIndex(Summary);
        break;
    }
}
