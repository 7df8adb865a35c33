#pragma once

#include <QString>

namespace content {

class BlobFile;
class Container;

// One back end per kind of document the viewer shows: it opens an item's stored file or
// a file just attached, and knows the document's pages. What it holds is for the widgets
// to draw; it shows nothing itself.
class DocumentBackend
{
public:
    virtual ~DocumentBackend() = default;

    // Opens an item's stored file, read from its row (open on that item).
    virtual void openStored(const BlobFile &blob, const QString &ext) = 0;
    // Opens a file not yet stored; `object` is the object made of it, if any.
    virtual void openFile(const QString &path, const QString &ext, const Container *object) = 0;
    // Lets go of the document and of the memory it takes.
    virtual void close() = 0;

    // Whether the document's pages are turned one at a time, and turning them.
    virtual bool turnsPages() const { return false; }
    virtual bool turnPage(int /*delta*/) { return false; }
};

}
