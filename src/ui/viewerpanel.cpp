#include "ui/viewerpanel.h"

#include "content/filekind.h"
#include "content/viewfolder.h"
#include "ui/containerview.h"
#include "ui/imageview.h"
#include "ui/shell.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QScreen>
#include <QVBoxLayout>

ViewerPanel::ViewerPanel(store::Database &db, content::ViewFolder &folder, Shell &shell, QWidget *area,
                         QWidget *pageUp, QWidget *pageDown, QWidget *pageNote)
    : m_folder(folder)
    , m_shell(shell)
    , m_blobFile(db)
    , m_container(folder)
    , m_imageView(new ImageView(area))
    , m_pdfDocument(new QPdfDocument(area))
    , m_pdfView(new QPdfView(area))
    , m_containerView(new ContainerView(area))
    , m_pageUp(pageUp)
    , m_pageDown(pageDown)
    , m_pageNote(pageNote)
{
    m_imageView->setObjectName(QStringLiteral("ImageEnView1"));
    m_pdfView->setObjectName(QStringLiteral("AcroPDF1"));
    m_pdfView->setDocument(m_pdfDocument);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_containerView);
    layout->addWidget(m_imageView, 1);
    layout->addWidget(m_pdfView, 1);
    // As designed: the empty container and a small image viewer; the PDF viewer hidden.
    m_pdfView->hide();
}

ViewerPanel::~ViewerPanel() = default;

void ViewerPanel::setVisibleViewers(int viewers)
{
    if (!(viewers & ImageViewer))
        hideImage();
    else
        m_imageView->show();
    if (!(viewers & PdfViewer)) {
        // A hidden document need not hold its file open nor its pages in memory.
        m_pdfView->hide();
        m_pdfDocument->close();
    } else {
        m_pdfView->show();
    }
    m_containerView->setVisible(viewers & ContainerViewer);
}

void ViewerPanel::hideImage()
{
    // A large scan takes as much memory as its pixels: no hidden viewer keeps one.
    m_imageView->hide();
    m_imageView->clear();
}

void ViewerPanel::setPageButtonsVisible(bool visible)
{
    m_pageUp->setVisible(visible);
    m_pageDown->setVisible(visible);
    m_pageNote->setVisible(visible);
}

void ViewerPanel::loadImage(const QString &path)
{
    m_imageView->clear();
    m_imagePath = path;
    // Pictures are decoded at most at the size of the screen they are shown on.
    const QScreen *screen = m_imageView->screen();
    const QSize bound = screen ? screen->size() * screen->devicePixelRatio() : QSize(4096, 4096);
    m_imageView->setImage(m_pager.load(path, bound));
    m_imageView->setNote(m_pager.refusal());
}

void ViewerPanel::clearAll()
{
    setVisibleViewers(0);
    setPageButtonsVisible(false);
    m_container.clear();
    m_containerView->clear();
}

void ViewerPanel::loadStoredObject(qint64 kindCode)
{
    // A stream that is no saved object is refused before anything on screen changes.
    const QString stream = m_folder.file(QStringLiteral("content.bin"));
    m_blobFile.saveContent(stream);
    m_container.loadFromStreamFile(stream, kindCode);
}

void ViewerPanel::loadPdf(const QString &path)
{
    // The control's result is not looked at: an empty or broken file shows nothing.
    m_pdfDocument->load(path);
}

void ViewerPanel::showItem(qint64 kindCode, const QString &ext)
{
    m_blobFile.close();
    m_blobFile.open(kindCode);
    setPageButtonsVisible(false);
    switch (content::fileKind(ext)) {
    case content::FileKind::Image: {
        if (content::turnsPages(ext))
            setPageButtonsVisible(true);
        const QString file = m_folder.viewFile(ext);
        m_blobFile.saveFileContent(file);
        setVisibleViewers(ImageViewer);
        loadImage(file);
        break;
    }
    case content::FileKind::Pdf: {
        setVisibleViewers(PdfViewer);
        // The document reads its file as it goes: let go of it before it is rewritten.
        m_pdfDocument->close();
        const QString file = m_folder.viewFile(ext);
        m_blobFile.saveFileContent(file);
        loadPdf(file);
        break;
    }
    case content::FileKind::Other: {
        if (m_blobFile.contentEmpty()) {
            hideImage();
            m_containerView->hide();
            break;
        }
        try {
            loadStoredObject(kindCode);
        } catch (...) {
            // Nothing of the item shown before may stand for this one.
            clearAll();
            throw;
        }
        setVisibleViewers(ContainerViewer);
        m_containerView->showObject(m_container);
        break;
    }
    }
}

void ViewerPanel::previewFile(const QString &path, const QString &ext, const content::Container *object)
{
    setPageButtonsVisible(false);
    switch (content::fileKind(ext)) {
    case content::FileKind::Image:
        if (content::turnsPages(ext))
            setPageButtonsVisible(true);
        setVisibleViewers(ImageViewer);
        loadImage(path);
        break;
    case content::FileKind::Pdf:
        setVisibleViewers(PdfViewer);
        m_pdfDocument->close();
        loadPdf(path);
        break;
    case content::FileKind::Other:
        setVisibleViewers(ContainerViewer);
        if (object)
            m_containerView->showObject(*object);
        else
            m_containerView->clear();
        break;
    }
}

void ViewerPanel::pageUp()
{
    if (m_pager.previous())
        loadImage(m_imagePath);
}

void ViewerPanel::pageDown()
{
    if (m_pager.next())
        loadImage(m_imagePath);
}

void ViewerPanel::activate(qint64 kindCode)
{
    if (kindCode <= 0 || m_blobFile.kindCode() != kindCode || !m_blobFile.hasRow() || m_blobFile.contentEmpty())
        return;
    // An item shown by the image or PDF viewer may have an object too; it is this item's
    // that opens, never the one the container held for another.
    if (!m_container.holdsObjectOf(kindCode))
        loadStoredObject(kindCode);
    if (m_container.payload().kind != content::ole::Payload::Kind::Unknown)
        m_shell.openFile(m_container.payloadPath());
}
