/*
 * Searches the pages in range for normalized text and turns every match into rectangles taken from
 * the page's own selection bounds.
 */
#include "content/pdfhits.h"

#include "fulltext/terms.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace content {

std::vector<PdfHit> findOnPages(QPdfDocument &document, const QString &text, int from, int to)
{
    std::vector<PdfHit> hits;
    const QString wanted = fulltext::normalized(text);
    if (wanted.isEmpty())
        return hits;
    // Clamped to existing pages, so a negative from or a to past the end is harmless.
    for (int page = std::max(0, from); page < std::min(to, document.pageCount()); ++page) {
        const QString pageText = document.getAllText(page).text();
        std::vector<qsizetype> sources;
        const QString flat = fulltext::normalized(pageText, &sources);
        PdfHit hit{page, {}};
        for (qsizetype at = flat.indexOf(wanted); at >= 0; at = flat.indexOf(wanted, at + wanted.size())) {
            // sources maps each flattened character to its raw page-text index, so the first and
            // last matched characters give the raw span to select.
            const qsizetype first = sources[size_t(at)];
            const qsizetype last = sources[size_t(at + wanted.size() - 1)];
            const QPdfSelection selection = document.getSelectionAtIndex(page, int(first), int(last - first + 1));
            for (const QPolygonF &polygon : selection.bounds())
                hit.rectangles << polygon.boundingRect();
        }
        if (!hit.rectangles.isEmpty())
            hits.push_back(std::move(hit));
    }
    return hits;
}

}
