#pragma once

#include <QString>

class ContainerView;
class ImageView;
class QPdfDocument;
class QPdfView;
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

    content::DocumentViewer &documents() { return m_documents; }
    ImageView *imageView() const { return m_imageView; }
    QPdfView *pdfView() const { return m_pdfView; }
    QPdfDocument *pdfDocument() const;
    ContainerView *containerView() const { return m_containerView; }

private:
    // Shows what the document viewer holds, and only that.
    void draw();

    content::DocumentViewer &m_documents;
    Shell &m_shell;
    ImageView *m_imageView;
    QPdfView *m_pdfView;
    ContainerView *m_containerView;
    QWidget *m_pageUp;
    QWidget *m_pageDown;
    QWidget *m_pageNote;
};
