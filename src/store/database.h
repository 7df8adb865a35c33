#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace store {

class Query;

// The program's one attachment and its one transaction (read committed, record
// versions, no wait). The transaction starts with the first statement and is only
// ever ended by close(), which commits; in between, work becomes durable through
// commitRetaining().
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A name without a host part is a local file, opened by the embedded engine;
    // anything else ("host:/path", "host/port:path") goes to a server as written.
    void open(const QString &name);
    // Commits what was executed and not yet committed, then detaches. Harmless when closed.
    void close();
    // Lets a lost connection go: nothing is committed (nothing could be), and no error of
    // the dead attachment is raised. The name stays, for reconnect().
    void abandon();
    // A new attachment and transaction to the same database, after a lost connection.
    void reconnect();
    bool isOpen() const;
    QString name() const;
    // From the next transaction on, it only reads, and sees the database as it stood when
    // it began: for reading many rows that must agree with each other while others write.
    void readSnapshots();
    // Whether the name is a file of this machine, opened by the embedded engine (no host
    // part), rather than a server's database.
    bool isLocal() const;

    void commitRetaining();
    void rollbackRetaining();
    // Run after each commitRetaining() and rollbackRetaining(), which let go of every row
    // lock: whoever holds a lock for longer than a step (an edit of an item) takes it again
    // here, whichever rule ended the step. Not run again from inside itself.
    void setAfterStep(std::function<void()> afterStep) { m_afterStep = std::move(afterStep); }

    // A statement kept prepared for the life of the connection, for one run again and
    // again (its values bound anew each time). Made at the first call with that text.
    Query &keptQuery(const QString &sql);

    // The user this connection works for, named in the record of what it does.
    void setActor(const QString &userId) { m_actor = userId; }
    QString actor() const { return m_actor; }

    // Next value of a generator, increment 1. A value handed out is never given back.
    qint64 nextValue(const QString &generator);

    // Creates an empty database file (no tables) and leaves it closed.
    static void create(const QString &path);
    // Removes the database this connection is attached to (no other may be); the
    // connection ends. For tools and tests that make databases of their own.
    void drop();

    struct Handles;
    Handles &handles();

private:
    friend class Query;
    // Frees every statement; whether there is an attachment to end.
    bool endStatements();
    void attach(Query *query);
    void detach(Query *query);

    std::unique_ptr<Handles> m_handles;
    void afterStep();

    QString m_actor;
    std::function<void()> m_afterStep;
    bool m_inAfterStep = false;
    std::map<QString, std::unique_ptr<Query>> m_kept;
};

}
