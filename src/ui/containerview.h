#pragma once

#include <QStackedWidget>

class ImageView;
class QLabel;
class QPdfDocument;
class MarkedPdfView;
class QPlainTextEdit;

namespace content {
struct ObjectPreview;
}

// Draws what can be shown of a packaged object: its packed file as an image, a text or a
// PDF, otherwise the file's icon, name, type and size; says so when nothing can be shown.
class ContainerView : public QStackedWidget
{
public:
    enum Page { Empty, Image, Text, Pdf, Summary, Unshowable };

    // The object's PDF is drawn from `document`, which the object's back end owns.
    ContainerView(QPdfDocument *document, QWidget *parent = nullptr);
    ~ContainerView() override;

    void showPreview(const content::ObjectPreview &preview);
    Page page() const { return Page(currentIndex()); }
    QString summaryText() const;
    // The picture of the file's type beside the summary.
    QPixmap summaryIcon() const;
    QString shownText() const;
    // The view of the object's PDF (an Office document's pages).
    MarkedPdfView *pdfView() const { return m_pdf; }

private:
    ImageView *m_image;
    QPlainTextEdit *m_text;
    MarkedPdfView *m_pdf;
    QLabel *m_icon;
    QLabel *m_summary;
    QLabel *m_unshowable;
};
