#include "ui/containerview.h"

#include "content/container.h"
#include "content/preview.h"
#include "ui/imageview.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>

ContainerView::ContainerView(QWidget *parent)
    : QStackedWidget(parent)
    , m_image(new ImageView(this))
    , m_text(new QPlainTextEdit(this))
    , m_document(new QPdfDocument(this))
    , m_pdf(new QPdfView(this))
    , m_icon(new QLabel)
    , m_summary(new QLabel)
    , m_unshowable(new QLabel(QStringLiteral("无法显示此文档对象。"), this))
{
    setObjectName(QStringLiteral("OleContainer"));
    setFrameShape(QFrame::NoFrame);
    m_image->setNaturalSize(true);
    m_text->setReadOnly(true);
    m_text->setObjectName(QStringLiteral("ContainerText"));
    m_pdf->setDocument(m_document);
    m_pdf->setPageMode(QPdfView::PageMode::MultiPage);

    auto *summary = new QWidget(this);
    auto *row = new QHBoxLayout(summary);
    row->addWidget(m_icon);
    row->addWidget(m_summary, 1);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_unshowable->setAlignment(Qt::AlignCenter);

    addWidget(new QWidget(this)); // Empty
    addWidget(m_image);
    addWidget(m_text);
    addWidget(m_pdf);
    addWidget(summary);
    addWidget(m_unshowable);
}

ContainerView::~ContainerView() = default;

void ContainerView::clear()
{
    m_image->clear();
    m_text->clear();
    m_document->close();
    setCurrentIndex(Empty);
}

QString ContainerView::shownText() const
{
    return m_text->toPlainText();
}

QString ContainerView::summaryText() const
{
    return m_summary->text();
}

void ContainerView::showObject(const content::Container &container)
{
    clear();
    const content::ole::Payload &payload = container.payload();
    if (!container.hasObject()) {
        return;
    }
    if (payload.kind == content::ole::Payload::Kind::Unknown) {
        setCurrentIndex(Unshowable);
        return;
    }
    const QString path = container.payloadPath();
    switch (content::previewKind(path)) {
    case content::PreviewKind::Image: {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            m_image->setImage(image);
            setCurrentIndex(Image);
            return;
        }
        break;
    }
    case content::PreviewKind::Text: {
        const content::TextPreview preview = content::previewText(path);
        m_text->setPlainText(preview.cut ? preview.text + QStringLiteral("\n……（文件较长，这里只显示开头部分。）")
                                         : preview.text);
        setCurrentIndex(Text);
        return;
    }
    case content::PreviewKind::Pdf:
        if (m_document->load(path) == QPdfDocument::Error::None) {
            setCurrentIndex(Pdf);
            return;
        }
        break;
    case content::PreviewKind::Summary:
        break;
    }
    const QFileInfo info(path);
    const QString name = container.payloadName();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    m_icon->setPixmap(QFileIconProvider().icon(info).pixmap(48, 48));
    m_summary->setText(QStringLiteral("%1\n%2\n%3").arg(name, type.comment(), content::sizeText(qint64(payload.size))));
    setCurrentIndex(Summary);
}
