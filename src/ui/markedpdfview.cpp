/*
 * Searches a PDF for a text in rounds of four pages, each round in a pass of the event loop
 * through a zero-interval single-shot timer, collecting hits. The first hit is scrolled into view,
 * each round repaints, and paintEvent draws translucent boxes over all hits. When the last page is
 * searched, done gets each hit's page. clearMarks stops the timer and drops hits, callback and
 * status watch; it runs on a new document, a new search, and any status change after the search
 * started.
 */
#include "ui/markedpdfview.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>

namespace {

// A 400-page manual takes 100 rounds, with the window free between them.
constexpr int PagesPerStep = 4;

}

MarkedPdfView::MarkedPdfView(QWidget *parent)
    : QPdfView(parent)
{
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, [this] { lookFurther(); });
    connect(this, &QPdfView::documentChanged, this, [this] { clearMarks(); });
}

void MarkedPdfView::clearMarks()
{
    m_step.stop();
    m_hits.clear();
    m_text.clear();
    // The callback is dropped unread: a search cleared early never reports.
    m_done = nullptr;
    // Removes only this view's connections to the old document, among them the status lambda set
    // by markText.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = nullptr;
    viewport()->update();
}

void MarkedPdfView::markText(const QString &text, std::function<void(const QList<int> &pages)> done)
{
    clearMarks();
    // The old marks are cleared even when nothing new starts.
    if (!document() || text.isEmpty())
        return;
    m_text = text;
    m_nextPage = 0;
    m_shownFirst = false;
    m_started = false;
    m_done = std::move(done);
    // A document still loading is looked at once it is ready; one loaded again (another
    // item) takes the marks with it.
    m_watched = document();
    connect(m_watched, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        // m_started tells the first Ready, which starts the search, from any later change, such as
        // a reload, which clears the marks.
        if (!m_started && status == QPdfDocument::Status::Ready) {
            m_started = true;
            lookFurther();
        } else if (m_started) {
            clearMarks();
        }
    });
    if (document()->status() == QPdfDocument::Status::Ready) {
        m_started = true;
        lookFurther();
    }
}

void MarkedPdfView::lookFurther()
{
    QPdfDocument *pdf = document();
    if (!pdf || m_text.isEmpty())
        return;
    // Example: 10 pages, m_nextPage 8: to is 10, the last two pages are searched, and the search
    // ends.
    const int to = std::min(pdf->pageCount(), m_nextPage + PagesPerStep);
    for (content::PdfHit &hit : content::findOnPages(*pdf, m_text, m_nextPage, to))
        m_hits.push_back(std::move(hit));
    m_nextPage = to;
    if (!m_hits.empty() && !m_shownFirst)
        showFirst();
    viewport()->update();
    if (m_nextPage < pdf->pageCount()) {
        m_step.start();
        return;
    }
    QList<int> pages;
    for (const content::PdfHit &hit : m_hits)
        pages << hit.page;
    // std::exchange empties m_done before the call, so it runs once and may itself start another
    // search.
    if (auto done = std::exchange(m_done, nullptr))
        done(pages);
}

// Scrolls so that the first place stands a little below the top of the view.
void MarkedPdfView::showFirst()
{
    m_shownFirst = true;
    const content::PdfHit &first = m_hits.front();
    const QRect page = pageRect(first.page);
    // pageRect is null outside the multi-page, fit-to-width layout; the view then stays where it
    // was.
    if (page.isNull())
        return;
    const qreal scale = qreal(page.width()) / document()->pagePointSize(first.page).width();
    // page.top() is in viewport coordinates, so adding the scroll value gives the document
    // position. E.g. page top 120, scroll 300, hit top 100 points at scale 1.5: y is 570, and a
    // 400-pixel viewport puts the bar at 470.
    const int y = page.top() + verticalScrollBar()->value() + int(first.rectangles.front().top() * scale);
    verticalScrollBar()->setValue(std::max(0, y - viewport()->height() / 4));
}

// The layout of a view of several pages fitted to its width: each page scaled to the
// width inside the margins, below each other with the spacing between, centred.
QRect MarkedPdfView::pageRect(int page) const
{
    const QPdfDocument *pdf = document();
    if (!pdf || pdf->status() != QPdfDocument::Status::Ready || page >= pdf->pageCount()
        || pageMode() != PageMode::MultiPage || zoomMode() != ZoomMode::FitToWidth)
        return {};
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Points are 1/72 inch; without a screen 96 dots per inch is assumed.
    const qreal resolution = screen ? screen->logicalDotsPerInch() / 72.0 : 96.0 / 72.0;
    const QMargins margins = documentMargins();
    const int width = viewport()->width() - margins.left() - margins.right();
    auto sizeOf = [&](int p) {
        QSize size = (pdf->pagePointSize(p) * resolution).toSize();
        if (size.width() <= 0)
            return QSize();
        // Each page is scaled to the width inside the margins, so only the heights differ; a page
        // of no width gets an empty size.
        return size * (qreal(width) / qreal(size.width()));
    };
    int y = margins.top();
    int widest = 0;
    for (int p = 0; p < pdf->pageCount(); ++p)
        widest = std::max(widest, sizeOf(p).width());
    for (int p = 0; p < page; ++p)
        y += sizeOf(p).height() + pageSpacing();
    const QSize size = sizeOf(page);
    const int total = widest + margins.left() + margins.right();
    // Centred across the wider of the content and the viewport, then shifted by both scroll bars
    // into viewport coordinates.
    const int x = (std::max(total, viewport()->width()) - size.width()) / 2;
    return QRect(QPoint(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value()), size);
}

void MarkedPdfView::paintEvent(QPaintEvent *event)
{
    QPdfView::paintEvent(event);
    if (m_hits.empty())
        return;
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 190, 0, 110));
    for (const content::PdfHit &hit : m_hits) {
        const QRect page = pageRect(hit.page);
        // Pages off screen are skipped; hit rectangles are in page points from the top left,
        // scaled like the page.
        if (page.isNull() || !page.intersects(viewport()->rect()))
            continue;
        const qreal scale = qreal(page.width()) / document()->pagePointSize(hit.page).width();
        for (const QRectF &rect : hit.rectangles)
            painter.drawRect(QRectF(page.left() + rect.left() * scale, page.top() + rect.top() * scale,
                                    rect.width() * scale, rect.height() * scale));
    }
}
