#pragma once

#include <QStackedWidget>

class ImageView;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;

namespace content {
class Container;
}

// Shows the object the container holds: its packed file as an image, a text or a PDF,
// otherwise the file's icon, name, type and size; says so when nothing can be shown.
class ContainerView : public QStackedWidget
{
public:
    enum Page { Empty, Image, Text, Pdf, Summary, Unshowable };

    explicit ContainerView(QWidget *parent = nullptr);
    ~ContainerView() override;

    void showObject(const content::Container &container);
    void clear();
    Page page() const { return Page(currentIndex()); }
    QString summaryText() const;
    QString shownText() const;

private:
    ImageView *m_image;
    QPlainTextEdit *m_text;
    QPdfDocument *m_document;
    QPdfView *m_pdf;
    QLabel *m_icon;
    QLabel *m_summary;
    QLabel *m_unshowable;
};
