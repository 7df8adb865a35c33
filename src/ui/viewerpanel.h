#pragma once

#include "ui/markedpdfview.h"

#include <QString>

#include <functional>

class ContainerView;
class ImageView;
class QPdfDocument;
class QWidget;
class Shell;

namespace content {
class Container;
class DocumentViewer;
}

// The document area's widgets: the image viewer, the PDF viewer and the container, and
// the page buttons. They draw what the document viewer holds.
class ViewerPanel
{
public:
    ViewerPanel(content::DocumentViewer &documents, Shell &shell, QWidget *area, QWidget *pageUp,
                QWidget *pageDown, QWidget *pageNote);
    ~ViewerPanel();

    // Shows an item's stored file by the kind of its extension; name is its file's name.
    void showItem(qint64 kindCode, const QString &ext, const QString &name = {});
    // Shows a file just attached to an item.
    void previewFile(const QString &path, const QString &ext, const content::Container *object);
    void pageUp();
    void pageDown();
    // Opens an item's stored document in the desktop's application; never another item's.
    void activate(qint64 kindCode);
    // Shows nothing.
    void clearAll();
    // Marks where a text stands in the item's pages (a PDF, an Office document shown as
    // pages) once they are shown, opens them at the first, and tells the pages to `tell`.
    // Forgotten when another item is shown.
    void markText(qint64 kindCode, const QString &text, std::function<void(const QString &note)> tell);

    content::DocumentViewer &documents() { return m_documents; }
    ImageView *imageView() const { return m_imageView; }
    MarkedPdfView *pdfView() const { return m_pdfView; }
    QPdfDocument *pdfDocument() const;
    ContainerView *containerView() const { return m_containerView; }

private:
    // Shows what the document viewer holds, and only that.
    void draw();
    // The view showing the item's pages now; null when none is.
    MarkedPdfView *shownPages() const;
    void markWhenShown();

    content::DocumentViewer &m_documents;
    Shell &m_shell;
    ImageView *m_imageView;
    MarkedPdfView *m_pdfView;
    ContainerView *m_containerView;
    QWidget *m_pageUp;
    QWidget *m_pageDown;
    QWidget *m_pageNote;
    qint64 m_shownKey = 0;
    // A text to mark in the pages of the item shown, until they are shown and marked.
    struct Marking
    {
        qint64 key = 0;
        QString text;
        std::function<void(const QString &)> tell;
        MarkedPdfView *markedIn = nullptr;
    } m_marking;
};
