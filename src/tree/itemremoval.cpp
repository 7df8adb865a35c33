/*
 * Works out, with one recursive query over the stored branch of an item, how many items it holds,
 * how many have a file, and how many this user has no role row for. The deletion check and the
 * question draw on these counts, and the move itself is left to RecycleBin.
 */
#include "tree/itemremoval.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/statements.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"

namespace tree {

ItemRemoval::ItemRemoval(Workspace &ws)
    : m_ws(ws)
{
}

// The branch as the bin will take it: every item below, as stored, those hidden from this
// user too.
ItemRemoval::Branch ItemRemoval::branchOf(const Node *node)
{
    store::Query query(m_ws.db());
    // The branch follows ParentCode as text, matching either exactly or after trimming when it
    // starts with blanks. The three counts are all branch rows, rows with a BLOBFILE row, and rows
    // lacking a ROLES row for UserID with DOCROLE=1.
    query.setSql(QStringLiteral(
        "with recursive Branch as ("
        "select KindCode from Document where KindCode=:Root "
        "union all "
        "select D.KindCode from Document D join Branch B "
        "on (D.ParentCode=cast(B.KindCode as varchar(20)) or (D.ParentCode starting with ' ' "
        "and trim(D.ParentCode)=cast(B.KindCode as varchar(20))))) "
        "select count(*), "
        "(select count(*) from Branch F where exists (select 1 from BLOBFILE W where W.KINDCODE=F.KINDCODE)), "
        "(select count(*) from Branch H where not exists (select 1 from ROLES R where R.KINDCODE=H.KINDCODE "
        "and R.USERID=:UserID and R.DOCROLE=1)) from Branch"));
    query.bind(QStringLiteral("Root"), m_ws.keyOf(node).toLongLong());
    query.bind(QStringLiteral("UserID"), m_ws.userId());
    query.open();
    Branch branch;
    // When no row comes back, every count stays 0.
    if (query.next()) {
        branch.extent.items = int(store::toInt(query.value(0)));
        branch.extent.files = int(store::toInt(query.value(1)));
        branch.hidden = int(store::toInt(query.value(2)));
    }
    return branch;
}

bool ItemRemoval::canRemoveSelected()
{
    Node *node = m_ws.selected();
    if (!node || m_ws.items().state() != store::CachedDataSet::State::Browse)
        return false;
    // The hidden count is queried only for a user who is not the administrator and has a user id.
    if (!m_ws.isAdministrator() && !m_ws.userId().isEmpty() && branchOf(node).hidden > 0)
        throw AppError(QStringLiteral("该项目下有您无权查看的项目，不能删除。"));
    return true;
}

ItemRemoval::Extent ItemRemoval::extentOfSelected()
{
    const Node *node = m_ws.selected();
    return node ? branchOf(node).extent : Extent{};
}

QString ItemRemoval::questionForSelected()
{
    const Extent extent = extentOfSelected();
    // An items count of 0 or 1 gives the short question. Otherwise, for example, 5 items and 2
    // files ask about 4 items below, holding 2 files.
    if (extent.items <= 1)
        return QStringLiteral("确认删除此文档吗？删除的文档将放入回收站。");
    return QStringLiteral("确认删除此项目及其下的全部 %1 个子项目（共 %2 个文件）吗？删除的文档将放入回收站，可以整体还原。")
        .arg(extent.items - 1)
        .arg(extent.files);
}

void ItemRemoval::removeSelected()
{
    m_ws.awaitWholeTree();
    RecycleBin(m_ws).moveToBin(m_ws.selected());
}

}
