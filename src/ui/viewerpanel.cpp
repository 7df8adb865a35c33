#include "ui/viewerpanel.h"

#include "content/filekind.h"
#include "content/viewfolder.h"
#include "ui/containerview.h"
#include "ui/imageview.h"
#include "ui/shell.h"

#include <QPdfDocument>
#include <QPdfView>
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
    m_imageView->setImage(m_pager.load(path));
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
        // A stream that is no saved object is refused before anything on screen changes.
        const QString stream = m_folder.file(QStringLiteral("content.bin"));
        m_blobFile.saveContent(stream);
        m_container.loadFromStreamFile(stream, kindCode);
        setVisibleViewers(ContainerViewer);
        m_containerView->showObject(m_container);
        break;
    }
    }
}

void ViewerPanel::previewFile(const QString &path, const QString &ext, qint64 owner)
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
        m_container.createFromFile(path, owner);
        m_containerView->showObject(m_container);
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
    if (kindCode <= 0 || !m_blobFile.hasRow() || m_blobFile.contentEmpty())
        return;
    if (m_container.hasObject() && m_container.payload().kind != content::ole::Payload::Kind::Unknown)
        m_shell.openFile(m_container.payloadPath());
}
