#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

class QPdfDocument;

namespace content {

// Where a searched text stands on a page of a PDF, in the page's points.
struct PdfHit
{
    int page;
    QList<QRectF> rectangles;
};

// The places of a text on the pages [from, to) of a document, compared as the full-text
// index compares (letters in either case alike, line breaks between Chinese characters
// no break), so that a document the search found shows where.
std::vector<PdfHit> findOnPages(QPdfDocument &document, const QString &text, int from, int to);

}
