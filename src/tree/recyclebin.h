#pragma once

#include <QString>

#include <vector>

namespace store {
class Database;
}

namespace tree {

struct Node;
class Workspace;

// A deletion kept in the recycle bin.
struct BinEntry
{
    qint64 id = 0;
    qint64 rootKey = 0;
    QString title;
    QString place;     // its parents' titles from the top, "／" between; empty at the top
    QString deletedBy;
    QString deletedAt; // "yyyy-MM-dd hh:mm"
    int items = 0;
    qint64 bytes = 0;
};

// Where a restored item went.
struct Restored
{
    qint64 key = 0;
    bool elsewhere = false; // its parent was gone: under the nearest surviving one
    QString place;          // where it went, as BinEntry::place, read from the database
};

// Deleting to the recycle bin, and what the bin then offers: the rows of an item and its
// branch, and their grants, move to tables of their own in one step; the stored files stay
// where they are, so a deletion copies no file and a restore finds them.
class RecycleBin
{
public:
    explicit RecycleBin(Workspace &ws);

    // Moves the node's item and its branch to the bin as one step with one commit, then
    // takes the node out of the tree. Another workstation holding the item refuses it at
    // once, as a delete is refused.
    void moveToBin(Node *node);

    // The entries this user may see, newest first: the administrator's all, another
    // user's those whose item was granted to him when it was deleted. `filter` keeps the
    // titles holding it.
    std::vector<BinEntry> entries(const QString &filter = {}) const;
    // The bytes of every stored file in the bin.
    qint64 totalBytes() const;

    // Puts an entry back under its parent at its old place among its siblings (those
    // after it move one on, as for an insertion); with its parent gone, under the nearest
    // parent still there as stored, or at the top. One step with one commit per entry, in
    // the order given; an entry already restored or deleted by another workstation is
    // said, and those before it stay restored. The tree is then loaded again, once, and
    // the last item selected if it is in the first part (the caller selects it when it
    // comes in otherwise).
    std::vector<Restored> restore(const std::vector<qint64> &entryIds);
    Restored restore(qint64 entryId);

    // Deletes an entry for good with its stored files and their earlier versions. One
    // commit. False when it was gone already (another workstation restored or removed it).
    bool purge(qint64 entryId);
    // Deletes every entry for good; returns how many.
    int empty();
    // Deletes for good, one entry a commit, at most `atMost` entries older than the days
    // the bin keeps them; returns how many went.
    int purgeExpired(int atMost);

    // How many days the bin keeps an entry (for all workstations).
    static int keepDays(store::Database &db);
    static void setKeepDays(store::Database &db, int days);

private:
    Restored restoreOne(qint64 entryId);
    // `why` goes into the record.
    bool purge(qint64 entryId, const QString &why);

    Workspace &m_ws;
};

}
