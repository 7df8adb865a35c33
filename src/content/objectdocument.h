#pragma once

#include "content/container.h"
#include "content/documentbackend.h"
#include "content/imagepages.h"

#include <QFile>
#include <QIODevice>
#include <QImage>

#include <functional>
#include <memory>
#include <utility>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace content {

class OfficePreviews;

// What can be shown of a packaged object: its packed file as a picture, a text or a PDF,
// otherwise its name, type and size; or why nothing can be shown.
struct ObjectPreview
{
    enum class Kind { Empty, Image, Text, Pdf, Summary, Unshowable, Converting };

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
    // The name the item's document goes by (its file's name), for the summary.
    void setName(const QString &name) { m_name = name; }
    // Office documents are shown as pages converted by these; without, as an icon.
    void setOfficePreviews(OfficePreviews *previews) { m_office = previews; }
    // Called when what is shown changes by itself (a conversion done).
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // A row without an object shows nothing. The document is shown from the file stored
    // beside the object, read straight from the database; the object itself is loaded
    // only for rows that hold no such file (written by other programs). A stream that is
    // no saved object is refused and nothing of the object shown before stays.
    void openStored(const BlobFile &blob, const QString &ext) override;
    // Shows the object made of an attached file (or nothing without one).
    void openFile(const QString &path, const QString &ext, const Container *object) override;
    void close() override;

    const ObjectPreview &preview() const { return m_preview; }
    QPdfDocument *pdf() const { return m_pdf; }
    Container &container() { return m_container; }
    const Container &container() const { return m_container; }

    // Whether the document shown came from the stored file, not from a loaded object.
    bool showsStoredFile() const { return bool(m_device); }

private:
    void show(const Container &container);
    void showDevice(QIODevice &device, const QString &name);
    void showOffice(const BlobFile &blob, const QString &ext);
    bool showPdfFile(const QString &path);

    ViewFolder &m_folder;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QFile> m_payloadFile; // a loaded object's packed file, while shown
    QString m_name;
    Container m_container;
    ImagePager m_pager;
    QSize m_bound;
    QPdfDocument *m_pdf;
    ObjectPreview m_preview;
    OfficePreviews *m_office = nullptr;
    std::function<void()> m_changed;
    std::pair<qint64, qint64> m_officeShown{0, 0}; // item and blob whose pages are awaited or shown
};

}
