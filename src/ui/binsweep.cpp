#include "ui/binsweep.h"

#include "store/database.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"
#include "ui/busystate.h"

#include <QApplication>
#include <QScopeGuard>

namespace {

constexpr int FirstMs = 60 * 1000;
constexpr int EveryMs = 10 * 60 * 1000;
constexpr int NextMs = 1000;

}

BinSweep::BinSweep(tree::Workspace &ws, const BusyState &busy, QObject *parent)
    : QObject(parent)
    , m_ws(ws)
    , m_busy(busy)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BinSweep::sweep);
}

void BinSweep::start()
{
    m_timer.start(FirstMs);
}

// Not the user's action: a step that fails (another workstation removing the same entry,
// a connection lost meanwhile) has undone itself and is tried again at the next round;
// the user's own work reports a lost connection.
void BinSweep::sweep()
{
    int removed = 0;
    const auto again = qScopeGuard([&] { m_timer.start(removed > 0 ? NextMs : EveryMs); });
    if (m_busy.work != BusyState::Work::None || QApplication::activeModalWidget()
        || m_ws.items().state() != store::CachedDataSet::State::Browse || !m_ws.db().isOpen())
        return;
    try {
        removed = tree::RecycleBin(m_ws).purgeExpired(1);
    } catch (const std::exception &) {
    }
}
