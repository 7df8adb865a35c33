#pragma once

#include "content/documentbackend.h"
#include "content/imagepages.h"

#include <QIODevice>
#include <QImage>

#include <memory>
#include <QSize>

namespace content {

class ViewFolder;

// A picture, shown one page at a time (a multi-page TIFF turns pages), decoded no larger
// than the screen it is shown on.
class ImageDocument : public DocumentBackend
{
public:
    explicit ImageDocument(ViewFolder &folder);

    // The largest size a picture is decoded at; invalid: its own size.
    void setBound(const QSize &bound) { m_bound = bound; }

    void openStored(const BlobFile &blob, const QString &ext) override;
    void openFile(const QString &path, const QString &ext, const Container *object) override;
    void close() override;
    bool turnsPages() const override { return m_turnsPages; }
    bool turnPage(int delta) override;

    const QImage &image() const { return m_image; }
    // Why nothing shows although the file is a picture; empty otherwise.
    QString note() const { return m_pager.refusal(); }
    const ImagePager &pager() const { return m_pager; }
    // The file the picture was last read from; empty when it was read from the database.
    QString path() const { return m_path; }

private:
    void load();

    ViewFolder &m_folder;
    ImagePager m_pager;
    std::unique_ptr<QIODevice> m_device;
    QByteArray m_format;
    QSize m_bound;
    QString m_path;
    QImage m_image;
    bool m_turnsPages = false;
};

}
