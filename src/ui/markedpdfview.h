#pragma once

#include "content/pdfhits.h"

#include <QPdfView>
#include <QPointer>
#include <QTimer>

#include <functional>

// A PDF view that can mark where a text stands: it looks through the pages a few at a
// time (a manual of hundreds of pages never holds the window), scrolls to the first
// page that holds the text, draws a mark over each place, and tells the pages at the end.
// Marks go with the document: a document loaded again or another one shows none.
class MarkedPdfView : public QPdfView
{
public:
    explicit MarkedPdfView(QWidget *parent = nullptr);

    // done is told the pages (counted from 0) holding the text, once all are looked at.
    void markText(const QString &text, std::function<void(const QList<int> &pages)> done);
    void clearMarks();

    const std::vector<content::PdfHit> &marks() const { return m_hits; }
    // Where a page is drawn in the viewport, as the view lays its pages out.
    QRect pageRect(int page) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void lookFurther();
    void showFirst();

    QString m_text;
    int m_nextPage = 0;
    std::vector<content::PdfHit> m_hits;
    bool m_shownFirst = false;
    bool m_started = false;
    std::function<void(const QList<int> &)> m_done;
    QTimer m_step;
    QPointer<QPdfDocument> m_watched;
};
