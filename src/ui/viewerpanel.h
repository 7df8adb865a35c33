#pragma once

#include "content/blobfile.h"
#include "content/container.h"
#include "content/imagepages.h"

#include <QString>

class ContainerView;
class ImageView;
class QPdfDocument;
class QPdfView;
class QWidget;
class Shell;

namespace content {
class ViewFolder;
}

// The document area: the image viewer, the PDF viewer and the container, the page
// buttons, and the stored file of the item shown.
class ViewerPanel
{
public:
    ViewerPanel(store::Database &db, content::ViewFolder &folder, Shell &shell, QWidget *area,
                QWidget *pageUp, QWidget *pageDown, QWidget *pageNote);
    ~ViewerPanel();

    // Shows an item's stored file by the kind of its extension.
    void showItem(qint64 kindCode, const QString &ext);
    // Shows a file just attached to an item; an other-kind file is shown by the object
    // made from it, which stays the attachment's own.
    void previewFile(const QString &path, const QString &ext, const content::Container *object);

    void pageUp();
    void pageDown();
    // Opens an item's stored document in the desktop's application; never another item's.
    void activate(qint64 kindCode);
    // Lets go of what is shown: no viewer shows anything, the container holds nothing.
    void clearAll();

    enum Viewer { ImageViewer = 1, PdfViewer = 2, ContainerViewer = 4 };
    void setVisibleViewers(int viewers);
    void setPageButtonsVisible(bool visible);

    content::BlobFile &blobFile() { return m_blobFile; }
    content::Container &container() { return m_container; }
    content::ImagePager &pager() { return m_pager; }
    ImageView *imageView() const { return m_imageView; }
    QPdfView *pdfView() const { return m_pdfView; }
    QPdfDocument *pdfDocument() const { return m_pdfDocument; }
    ContainerView *containerView() const { return m_containerView; }
    // The file the image viewer last loaded.
    QString imagePath() const { return m_imagePath; }

private:
    void loadImage(const QString &path);
    void loadStoredObject(qint64 kindCode);
    void hideImage();
    void loadPdf(const QString &path);

    content::ViewFolder &m_folder;
    Shell &m_shell;
    content::BlobFile m_blobFile;
    content::Container m_container;
    content::ImagePager m_pager;
    QString m_imagePath;

    ImageView *m_imageView;
    QPdfDocument *m_pdfDocument;
    QPdfView *m_pdfView;
    ContainerView *m_containerView;
    QWidget *m_pageUp;
    QWidget *m_pageDown;
    QWidget *m_pageNote;
};
