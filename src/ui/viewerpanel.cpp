/*
 * Builds the document area's widgets and keeps them in step with a content::DocumentViewer. The
 * constructor stacks the container, image and PDF views in one layout and hooks draw() to the
 * viewer's change callback. showItem, previewFile and clearAll set the shown key, reset the
 * pending marking, ask the viewer, then redraw. draw() sets which views are visible and then
 * retries markWhenShown(), so a text given to markText is marked once the item's pages appear, at
 * most once per view. The destructor unhooks the callback and the PDF document.
 */
#include "ui/viewerpanel.h"

#include "content/documentviewer.h"
#include "store/apperror.h"
#include "ui/containerview.h"
#include "ui/imageview.h"
#include "ui/markedpdfview.h"
#include "ui/shell.h"

#include <QFileInfo>
#include <QPdfView>
#include <QStringList>
#include <QScreen>
#include <QVBoxLayout>

using Shown = content::DocumentViewer::Shown;

ViewerPanel::ViewerPanel(content::DocumentViewer &documents, Shell &shell, QWidget *area, QWidget *pageUp,
                         QWidget *pageDown, QWidget *pageNote)
    : m_documents(documents)
    , m_shell(shell)
    , m_imageView(new ImageView(area))
    , m_pdfView(new MarkedPdfView(area))
    , m_containerView(new ContainerView(documents.object().pdf(), area))
    , m_pageUp(pageUp)
    , m_pageDown(pageDown)
    , m_pageNote(pageNote)
{
    m_imageView->setObjectName(QStringLiteral("ImageEnView1"));
    m_pdfView->setObjectName(QStringLiteral("AcroPDF1"));
    // The PDF view shows the viewer's own document; the destructor detaches it again before the
    // panel goes.
    m_pdfView->setDocument(documents.pdf().document());
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The container gets no stretch, while the image and PDF views share the rest of the height;
    // draw() keeps at most one of those two visible.
    layout->addWidget(m_containerView);
    layout->addWidget(m_imageView, 1);
    layout->addWidget(m_pdfView, 1);
    // As designed: the empty container and a small image viewer; the PDF viewer hidden.
    m_pdfView->hide();

    // The page buttons keep their room while hidden: the window's layout does not move
    // with the kind of file shown.
    for (QWidget *button : {pageUp, pageDown}) {
        // Each policy is copied, changed and set back, because sizePolicy() returns a value.
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }

    // The callback captures this, which is why the destructor clears it first.
    m_documents.setChanged([this] { draw(); });

    // Pictures are decoded at most at the size of the screen they are shown on.
    const QScreen *screen = area->screen();
    // The bound is in device pixels: a 1920×1080 screen at ratio 1.5 gives 2880×1620. Without a
    // screen the bound is 4096×4096.
    m_documents.setImageBound(screen ? screen->size() * screen->devicePixelRatio() : QSize(4096, 4096));
}

ViewerPanel::~ViewerPanel()
{
    // Cleared before the views go, so a change reported during teardown reaches no dead panel.
    m_documents.setChanged(nullptr);
    m_pdfView->setDocument(nullptr);
}

QPdfDocument *ViewerPanel::pdfDocument() const
{
    return m_documents.pdf().document();
}

void ViewerPanel::draw()
{
    const Shown shown = m_documents.shown();
    const content::ImageDocument &image = m_documents.image();
    m_imageView->setVisible(shown == Shown::Image);
    // A hidden image view is given an empty image, so it keeps no earlier picture.
    m_imageView->setImage(shown == Shown::Image ? image.image() : QImage());
    if (shown == Shown::Image)
        m_imageView->setNote(image.note());
    m_pdfView->setVisible(shown == Shown::Pdf);
    m_containerView->setVisible(shown == Shown::Object);
    // The preview is passed on every draw, even while the container is hidden.
    m_containerView->showPreview(m_documents.object().preview());
    const bool pages = m_documents.turnsPages();
    m_pageUp->setVisible(pages);
    m_pageDown->setVisible(pages);
    m_pageNote->setVisible(pages);
    // Pages may only now be visible, so a waiting marking is tried again.
    markWhenShown();
}

MarkedPdfView *ViewerPanel::shownPages() const
{
    const Shown shown = m_documents.shown();
    if (shown == Shown::Pdf)
        return m_pdfView;
    // The container counts only while it shows its PDF page.
    if (shown == Shown::Object && m_containerView->page() == ContainerView::Pdf)
        return m_containerView->pdfView();
    return nullptr;
}

void ViewerPanel::markText(qint64 kindCode, const QString &text, std::function<void(const QString &note)> tell)
{
    // markedIn starts null, so the next attempt marks afresh.
    m_marking = {kindCode, text, std::move(tell), nullptr};
    markWhenShown();
}

// An Office document's pages may come later than the search that found it.
void ViewerPanel::markWhenShown()
{
    MarkedPdfView *view = shownPages();
    // Nothing happens when there is no text, when the marking belongs to another item than the one
    // shown, when no view shows pages, or when this view was already marked.
    if (m_marking.text.isEmpty() || m_marking.key != m_shownKey || !view || view == m_marking.markedIn)
        return;
    m_marking.markedIn = view;
    // text and tell are copied into the callback, so a later reset of m_marking does not affect a
    // search still running.
    view->markText(m_marking.text, [text = m_marking.text, tell = m_marking.tell](const QList<int> &pages) {
        if (pages.isEmpty() || !tell)
            return;
        QStringList numbers;
        // Pages are 0-based and shown 1-based, ten at most. With 12 hits starting 0, 4, … the note
        // reads 1, 5, … and adds the total of 12.
        for (int i = 0; i < std::min<qsizetype>(pages.size(), 10); ++i)
            numbers << QString::number(pages[i] + 1);
        tell(QStringLiteral("“%1”在第 %2 页%3").arg(text, numbers.join(QStringLiteral("、")),
                                                   pages.size() > 10 ? QStringLiteral("等 %1 页").arg(pages.size())
                                                                     : QString()));
    });
}

void ViewerPanel::showItem(qint64 kindCode, const QString &ext, const QString &name)
{
    m_shownKey = kindCode;
    // A marking for the same item survives. Its markedIn is reset so that the view of the new
    // showing is marked again.
    if (m_marking.key != kindCode)
        m_marking = {};
    m_marking.markedIn = nullptr;
    try {
        m_documents.showItem(kindCode, ext, name);
    } catch (...) {
        draw();
        throw;
    }
    draw();
}

void ViewerPanel::previewFile(const QString &path, const QString &ext, const content::Container *object)
{
    // Key 0 with the marking cleared: nothing is marked in a previewed file.
    m_shownKey = 0;
    m_marking = {};
    m_documents.showFile(path, ext, object);
    draw();
}

void ViewerPanel::pageUp()
{
    // The panel is redrawn only when the viewer reports that the page turned.
    if (m_documents.pageUp())
        draw();
}

void ViewerPanel::pageDown()
{
    if (m_documents.pageDown())
        draw();
}

void ViewerPanel::clearAll()
{
    m_shownKey = 0;
    m_marking = {};
    m_documents.clear();
    draw();
}

void ViewerPanel::activate(qint64 kindCode)
{
    const QString path = m_documents.documentToOpen(kindCode);
    // An empty path opens nothing and raises no error. A refusal by the shell names only the
    // file's name, not its folder.
    if (!path.isEmpty() && !m_shell.openFile(path))
        throw AppError(QStringLiteral("没有设置可以打开这类文件（%1）的程序。").arg(QFileInfo(path).fileName()));
}
