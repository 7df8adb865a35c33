#pragma once

#include "content/olepackage.h"

#include <QIODevice>
#include <QString>

#include <memory>

namespace content {

class ViewFolder;

// The embedded document object of one item: created from a file when one is
// attached, or loaded from the item's stored object. It knows whose it is, so that it
// is never stored into another item's row. The files it writes into the view folder
// are its own: one object and one copy of the packed file at a time, removed when it
// lets go of the object.
class Container
{
public:
    explicit Container(ViewFolder &folder);
    ~Container();
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    bool hasObject() const { return !m_storagePath.isEmpty(); }
    qint64 owner() const { return m_owner; }
    bool holdsObjectOf(qint64 kindCode) const { return hasObject() && m_owner == kindCode; }

    // Wraps a file in a new object (any earlier one is let go): its first maxBytes bytes at
    // most (all of it when negative), so that a file growing meanwhile is read no further.
    void createFromFile(const QString &path, qint64 owner, qint64 maxBytes = -1);
    // Loads a stored object from a file holding its saved bytes. A stream that is not
    // a saved object is refused and the container keeps what it had.
    void loadFromStreamFile(const QString &streamPath, qint64 owner);
    void clear();

    // The object as a saved stream, read from disk as it is sent.
    std::unique_ptr<QIODevice> saveToStream() const;

    // What can be shown of the object: the packed file (or the stream or document it
    // holds), its name and kind. An object that cannot be shown has kind Unknown.
    const ole::Payload &payload() const { return m_payload; }
    QString payloadPath() const { return m_payloadPath; }
    QString payloadName() const;

private:
    ViewFolder &m_folder;
    qint64 m_owner = 0;
    QString m_storagePath;
    qint64 m_storageOffset = 0;
    qint64 m_storageLength = 0;
    ole::Payload m_payload;
    QString m_payloadPath;
    bool m_ownsPayload = false; // a copy in the view folder, not the user's own file
};

}
