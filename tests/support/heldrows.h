#pragma once

#include <QString>

#include <memory>

// Another workstation in the middle of its work: a connection of its own that has changed
// rows and not committed them. It holds them from a thread of its own, and at most so
// long: a statement that waits for them instead of being refused at once goes on when
// the hold runs out, and the test fails on what follows instead of hanging.
class HeldRows
{
public:
    // Runs sql (an update, a delete) on a new connection to the database and holds what
    // it changed. Throws what the statement threw.
    HeldRows(const QString &database, const QString &sql, int atMostMs = 20000);
    // Lets go, as a rollback, if still holding.
    ~HeldRows();
    HeldRows(const HeldRows &) = delete;
    HeldRows &operator=(const HeldRows &) = delete;

    // Commits what it changed and lets go.
    void commit();
    // Rolls back and lets go.
    void release();
    // Whether the hold ran out before it was let go: something waited for it.
    bool ranOut() const;

private:
    struct Holder;
    std::unique_ptr<Holder> m_holder;
};

// Another workstation's change, committed: sql run and committed on a connection of its own.
void changeElsewhere(const QString &database, const QString &sql);
