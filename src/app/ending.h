#pragma once

#include <QObject>

class QSocketNotifier;
namespace store {
class Database;
}

namespace app {

// The program ends the way "退出" ends it, whatever ends it: SIGTERM, SIGINT and SIGHUP
// make the event loops return, so that the connection closes (which commits) and the
// program exits. The database client has handlers of its own that would shut the
// connection down on a thread of theirs while the window goes on; these replace them,
// so they are installed after the connection is open.
class EndOnSignals : public QObject
{
public:
    EndOnSignals();
    ~EndOnSignals() override;

private:
    void arrived();

    QSocketNotifier *m_notifier = nullptr;
};

// A program that exits without returning from main (Qt does so when the display goes
// away) still closes this connection first. Null forgets it.
void closeAtExit(store::Database *db);

}
