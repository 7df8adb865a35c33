#pragma once

#include <QTimer>

struct BusyState;
namespace tree {
class Workspace;
}

// Removes what the recycle bin has kept past its days, an entry at a time and only while
// the user merely browses (no edit, no long work, no window of his open): the first a
// minute after start(), then every ten minutes, or at once again while there are more.
class BinSweep : public QObject
{
public:
    BinSweep(tree::Workspace &ws, const BusyState &busy, QObject *parent);

    void start();

private:
    void sweep();

    tree::Workspace &m_ws;
    const BusyState &m_busy;
    QTimer m_timer;
};
