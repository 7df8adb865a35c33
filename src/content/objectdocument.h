#pragma once

#include "content/container.h"
#include "content/documentbackend.h"
#include "content/imagepages.h"

#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace content {

// What can be shown of a packaged object: its packed file as a picture, a text or a PDF,
// otherwise its name, type and size; or why nothing can be shown.
struct ObjectPreview
{
    enum class Kind { Empty, Image, Text, Pdf, Summary, Unshowable };

    Kind kind = Kind::Empty;
    QImage image;
    QString text;
    // The packed file as extracted, its name, type and readable size.
    QString path;
    QString name;
    QString type;
    QString size;
};

// A document embedded as a packaged object: the container holding it and what it shows.
class ObjectDocument : public DocumentBackend
{
public:
    explicit ObjectDocument(ViewFolder &folder);
    ~ObjectDocument() override;

    // The largest size a packed picture is decoded at.
    void setBound(const QSize &bound) { m_bound = bound; }

    // A row without an object shows nothing. A stream that is no saved object is refused
    // and nothing of the object shown before stays.
    void openStored(const BlobFile &blob, const QString &ext) override;
    // Shows the object made of an attached file (or nothing without one).
    void openFile(const QString &path, const QString &ext, const Container *object) override;
    void close() override;

    const ObjectPreview &preview() const { return m_preview; }
    QPdfDocument *pdf() const { return m_pdf; }
    Container &container() { return m_container; }
    const Container &container() const { return m_container; }

private:
    void show(const Container &container);

    ViewFolder &m_folder;
    Container m_container;
    ImagePager m_pager;
    QSize m_bound;
    QPdfDocument *m_pdf;
    ObjectPreview m_preview;
};

}
