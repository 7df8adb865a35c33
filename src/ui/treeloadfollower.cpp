/*
 * Turns the workspace's background tree-load notifications into window feedback. The constructor
 * registers as a listener and installs mayTakePart. That predicate is true only when no busy work,
 * no modal dialog and no loading popup is up. The destructor removes both in reverse order. Status
 * panel 1 carries the loading text, and ending or failing clears it only while it still starts
 * with that text.
 */
#include "ui/treeloadfollower.h"

#include "content/extensionmend.h"
#include "store/databaseerror.h"
#include "ui/busystate.h"
#include "ui/deskstate.h"
#include "ui/errorbox.h"
#include "ui/statuspanels.h"
#include "ui/tloadingform.h"

#include <QApplication>

namespace {

const QString Loading = QStringLiteral("正在载入目录");

}

TreeLoadFollower::TreeLoadFollower(tree::Workspace &ws, StatusPanels &status, Desk &desk, Prompts &prompts,
                                   const BusyState &busy)
    : m_ws(ws)
    , m_status(status)
    , m_desk(desk)
    , m_prompts(prompts)
{
    m_ws.addListener(this);
    // busy is captured by reference, so it must stay alive until the destructor clears this
    // predicate.
    m_ws.mayTakePart = [&busy] {
        return busy.work == BusyState::Work::None && !QApplication::activeModalWidget() && !TLoadingForm::anyUp();
    };
}

TreeLoadFollower::~TreeLoadFollower()
{
    m_ws.mayTakePart = nullptr;
    m_ws.removeListener(this);
}

void TreeLoadFollower::rowsArrived(int first, int count)
{
    // A failure is said and the load goes on; the next start tries again.
    reportErrors(m_prompts, [&] { content::mendExtensions(m_ws, first, count); });
    m_desk.arrived();
    if (m_ws.loading())
        m_status.setText(1, Loading + QStringLiteral("… 已载入 %1 项").arg(m_ws.items().rowCount()));
}

void TreeLoadFollower::loadingChanged(bool loading)
{
    if (loading) {
        m_status.setText(1, Loading + QStringLiteral("…"));
        return;
    }
    m_desk.arrived();
    m_desk.loadEnded();
    // A message put into panel 1 by other code meanwhile is left alone.
    if (m_status.text(1).startsWith(Loading))
        m_status.setText(1, QString());
}

void TreeLoadFollower::waitingForTree(bool waiting)
{
    if (waiting)
        m_status.showNow(1, Loading + QStringLiteral("的其余部分，请稍候…"));
}

void TreeLoadFollower::loadFailed(const std::exception_ptr &failure)
{
    if (m_status.text(1).startsWith(Loading))
        m_status.setText(1, QString());
    // A lost connection goes where it always goes (an offer to connect again).
    reportErrors(m_prompts, [&failure] {
        try {
            std::rethrow_exception(failure);
        } catch (const store::DatabaseError &error) {
            // A lost connection is rethrown as it is, while other database errors are rewrapped
            // with the load prefix. Exceptions of any other type leave the lambda unchanged.
            if (error.cause() == store::DatabaseError::Cause::ConnectionLost)
                throw;
            throw AppError(QStringLiteral("目录未能全部载入：") + error.text());
        }
    });
}
