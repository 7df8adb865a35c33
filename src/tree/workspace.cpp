#include "tree/workspace.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/actionrecord.h"
#include "store/recordquery.h"
#include "store/statements.h"
#include "tree/itemediting.h"
#include "tree/itemreader.h"
#include "tree/storedparents.h"
#include "tree/treeloader.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace tree {

namespace {

// Parts of about a tenth of a second's reading each: the top levels come in the first.
int FirstPartRows = 20000;
int PartRows = 16384;

}

void Workspace::setRowsPerPart(int first, int others)
{
    FirstPartRows = first;
    PartRows = others;
}

Workspace::Workspace(store::Database &db)
    : m_db(db)
    , ClientDataSet(db)
{
    ClientDataSet.afterScroll = [this] { afterScroll(); };
    ClientDataSet.beforeLeave = [this] { beforeLeave(); };
    ClientDataSet.beforePost = [this] { ItemEditing::checkTitle(ClientDataSet); };
    ClientDataSet.onNewRecord = [this] { ItemEditing::startNewItem(ClientDataSet); };
    ClientDataSet.stateChanged = [this] { tell(&WorkspaceListener::stateChanged); };
    ClientDataSet.dataChanged = [this] { tell(&WorkspaceListener::valuesChanged); };
    // Whatever ends a step on this connection (a setting changed, the record pruned, a
    // password) lets go of the edited item's row: it is taken again at once.
    m_db.setAfterStep([this] { keepEditLock(); });
}

Workspace::~Workspace()
{
    m_db.setAfterStep(nullptr);
    m_reader.reset();
    ClientDataSet.afterScroll = nullptr;
    ClientDataSet.beforeLeave = nullptr;
    ClientDataSet.beforePost = nullptr;
    ClientDataSet.onNewRecord = nullptr;
    ClientDataSet.stateChanged = nullptr;
    ClientDataSet.dataChanged = nullptr;
}

void Workspace::addListener(WorkspaceListener *listener)
{
    m_listeners.push_back(listener);
}

void Workspace::removeListener(WorkspaceListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template<typename Event, typename... Args>
void Workspace::tell(Event event, Args... args)
{
    for (WorkspaceListener *listener : m_listeners)
        (listener->*event)(args...);
}

void Workspace::load(const QString &userId, bool administrator)
{
    m_userId = userId;
    m_administrator = administrator;
    m_db.setActor(userId);
    selectOnly(nullptr);
    // The editors are left alone during the scan and shown once.
    ClientDataSet.disableControls();
    struct Enable
    {
        store::ClientDataSet &items;
        ~Enable() { items.enableControls(); }
    } enable{ClientDataSet};
    ++m_loads;
    m_reader.reset();
    m_assembly.reset();
    m_loadFailure = nullptr;
    NodeIndex.clear();
    m_tree.clear();
    ClientDataSet.close();
    ClientDataSet.setUser(userId, administrator);
    ClientDataSet.openEmpty();
    using Reading = store::ClientDataSet::Reading;
    ItemReader::Query query{m_db.name(), store::ClientDataSet::selectFor(administrator, Reading::FirstRows),
                            store::ClientDataSet::selectFor(administrator, Reading::Unordered), std::nullopt, {}};
    if (!administrator)
        query.userId = userId;
    for (int i = 0; i < ClientDataSet.fieldCount(); ++i)
        query.fields.push_back(ClientDataSet.field(i).name);
    m_assembly = std::make_unique<TreeAssembly>(ClientDataSet, m_tree, NodeIndex);
    m_reader = std::make_unique<ItemReader>(std::move(query), FirstPartRows, PartRows, [this] { partReady(); });
    tell(&WorkspaceListener::loadingChanged, true);
    // A first part that cannot be read is this call's failure, said by its caller.
    m_firstPart = true;
    takePart(true);
    m_firstPart = false;
    if (m_loadFailure)
        std::rethrow_exception(m_loadFailure);
    if (Node *first = m_tree.firstTopLevel())
        select(first);
    // Set after an empty load too: otherwise the first items of a new database would
    // never show their files.
    m_viewerRefresh = true;
}

void Workspace::partReady()
{
    if (m_partPosted.exchange(true))
        return;
    // A part taken meanwhile by a step that waited leaves nothing here.
    QMetaObject::invokeMethod(&m_relay, [this] { offerPart(); }, Qt::QueuedConnection);
}

void Workspace::offerPart()
{
    // A step under way that turns the event loop (a progress popup, a dialog) does not
    // see the tree and the rows change under it: the part waits for it to end.
    if (mayTakePart && !mayTakePart()) {
        QTimer::singleShot(50, &m_relay, [this] { offerPart(); });
        return;
    }
    m_partPosted = false;
    if (takePart(false) && m_reader && m_reader->ready())
        partReady();
}

bool Workspace::takePart(bool wait)
{
    if (!m_reader)
        return false;
    std::optional<ItemPart> part = m_reader->take(wait);
    if (!part)
        return false;
    int first = 0;
    int count = 0;
    try {
        if (part->failure)
            std::rethrow_exception(part->failure);
        count = part->rows.size();
        const store::CachedDataSet::Bookmark bookmark = ClientDataSet.appendRows(std::move(part->rows));
        first = ClientDataSet.rowCount() - count;
        m_assembly->release(part->neverComing);
        m_assembly->add(bookmark, part->facts);
        if (part->last)
            m_assembly->finish();
    } catch (...) {
        // What came in stays; a step that needs the whole tree is refused from now on.
        m_loadFailure = std::current_exception();
        endLoad();
        if (!m_firstPart)
            tell(&WorkspaceListener::loadFailed, m_loadFailure);
        return true;
    }
    // The listeners are told once the part is in; one of them may load the tree anew
    // (a lost connection, connected again), and then this load is over.
    const quint64 load = m_loads;
    if (part->last)
        endLoad();
    // A user who sees only branches whose parents are hidden has none selected until
    // they come.
    if (!m_selected && !m_tree.isEmpty() && load == m_loads)
        select(m_tree.firstTopLevel());
    if (load == m_loads)
        tell(&WorkspaceListener::rowsArrived, first, count);
    return true;
}

void Workspace::endLoad()
{
    m_reader.reset();
    m_assembly.reset();
    tell(&WorkspaceListener::loadingChanged, false);
}

void Workspace::awaitWholeTree()
{
    if (loading()) {
        tell(&WorkspaceListener::waitingForTree, true);
        const auto done = qScopeGuard([this] { tell(&WorkspaceListener::waitingForTree, false); });
        while (loading())
            takePart(true);
    }
    if (m_loadFailure)
        throw AppError(QStringLiteral("目录未能全部载入，请重新登录后再试。"));
}

void Workspace::selectOnly(Node *node)
{
    if (node == m_selected)
        return;
    m_selected = node;
    for (WorkspaceListener *listener : m_listeners)
        listener->selectionChanged(node);
}

bool Workspace::isBeingEdited(const Node *node) const
{
    const store::CachedDataSet::State state = ClientDataSet.state();
    return (state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert)
           && ClientDataSet.bookmark() == node->bookmark;
}

bool Workspace::hasUnsavedChanges() const
{
    return m_selected && isBeingEdited(m_selected)
           && (ClientDataSet.isModified() || (m_pendingFile && m_attached.owner == currentKey()));
}

// A changed item is never left with its changes waiting in the cache, where its lock
// would end at the next commit and its old copy could overwrite another workstation's
// work: leaving it saves it, as "保存" does.
void Workspace::saveBeforeLeaving()
{
    if (!hasUnsavedChanges())
        return;
    // The item is shown no more once left: the viewer rests meanwhile.
    const ViewerPause pause(*this);
    if (saveOnLeave)
        saveOnLeave();
    else
        ItemEditing(*this).save();
}

void Workspace::select(Node *node)
{
    if (node == m_selected)
        return;
    saveBeforeLeaving();
    selectOnly(node);
    if (node)
        ClientDataSet.gotoBookmark(node->bookmark);
}

void Workspace::checkStillAllowed(const Node *node)
{
    if (m_administrator || m_userId.isEmpty())
        return;
    store::Query allowed(m_db);
    allowed.setSql(QString::fromLatin1(store::sql::UserStillAllowed));
    allowed.bind(QStringLiteral("UserID"), m_userId);
    allowed.bind(QStringLiteral("KindCode"),
                 node && node != m_tree.root() ? store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.kindCode)) : 0);
    allowed.open();
    const bool user = allowed.next() && store::toInt(allowed.value(0)) > 0;
    const bool sees = user && store::toInt(allowed.value(1)) > 0;
    allowed.close();
    if (!user)
        throw AppError(QStringLiteral("您的用户已被管理员删除，不能再修改或导出数据。请退出程序。"));
    if (node && node != m_tree.root() && !sees)
        throw AppError(QStringLiteral("您对该项目的权限已被管理员收回，不能再修改或导出它。"));
}

void Workspace::lock(Node *node)
{
    checkStillAllowed(node);
    takeRow(node);
}

void Workspace::takeRow(Node *node)
{
    store::Query row(m_db);
    row.setSql(QString::fromLatin1(store::sql::LockItem));
    row.bind(QStringLiteral("KindCode"), store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.kindCode)));
    bool stored = false;
    try {
        row.open();
        stored = row.next();
    } catch (const store::DatabaseError &error) {
        if (error.cause() != store::DatabaseError::Cause::Conflict)
            throw;
        // An ordinary refusal: said in words, without the engine's lines.
        throw AppError(QStringLiteral("该项目正由其他用户修改，请稍后再试。"));
    }
    if (stored) {
        ClientDataSet.setStoredRow(node->bookmark, row);
        // The tree shows the title just read, which another workstation may have changed.
        if (!isBeingEdited(node))
            m_tree.setText(node, store::trimmed(store::toText(ClientDataSet.valueOf(node->bookmark, ClientDataSet.title))));
    }
    row.close();
    if (!stored) {
        forgetNode(node);
        throw AppError(store::item::Gone);
    }
}

store::RecordSubject Workspace::subjectOf(const Node *node) const
{
    store::RecordSubject subject;
    if (!node || node == m_tree.root())
        return subject;
    subject.key = keyOf(node).toLongLong();
    subject.title = node->text;
    QStringList keys;
    const Node *top = node;
    for (const Node *parent = node->parent; parent && parent != m_tree.root(); parent = parent->parent) {
        keys.prepend(keyOf(parent));
        top = parent;
    }
    // A parent this user cannot see is the item's parent all the same: the branch of an
    // item above it finds the row.
    const QString above = store::trimmed(store::toText(ClientDataSet.valueOf(top->bookmark, ClientDataSet.parentCode)));
    if (!above.isEmpty() && above != QLatin1String("0"))
        for (const qint64 parent : storedParents(m_db, keyOf(top).toLongLong()))
            keys.prepend(QString::number(parent));
    // Whole keys only, the nearest kept.
    while (!keys.isEmpty() && keys.join(QLatin1Char('/')).size() > 990)
        keys.removeFirst();
    subject.ancestors = keys.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + keys.join(QLatin1Char('/')) + QLatin1Char('/');
    return subject;
}

// Only an item with a stored file, and never in an edit, whose row lock the view's commit
// would end.
void Workspace::recordView()
{
    if (store::trimmed(ClientDataSet.asText(store::item::Ext)).isEmpty()
        || ClientDataSet.state() != store::CachedDataSet::State::Browse)
        return;
    store::recordView(m_db, subjectOf(m_selected));
}

void Workspace::forgetNode(Node *node)
{
    const bool wasSelected = node->isAncestorOf(m_selected);
    std::vector<Node *> branch{node};
    std::vector<store::CachedDataSet::Bookmark> rows;
    while (!branch.empty()) {
        Node *gone = branch.back();
        branch.pop_back();
        const qint64 key = store::toInt(ClientDataSet.valueOf(gone->bookmark, ClientDataSet.kindCode));
        NodeIndex.remove(key);
        if (m_assembly)
            m_assembly->forget(key);
        rows.push_back(gone->bookmark);
        branch.insert(branch.end(), gone->children.begin(), gone->children.end());
    }
    ClientDataSet.forgetRows(rows);
    Node *parent = node->parent;
    Node *next = node->row + 1 < parent->childCount() ? parent->child(node->row + 1)
                 : node->row > 0                      ? parent->child(node->row - 1)
                 : parent != m_tree.root()            ? parent
                                                      : nullptr;
    if (wasSelected)
        selectOnly(next);
    m_tree.remove(node);
    if (!wasSelected)
        return;
    if (next) {
        ClientDataSet.gotoBookmark(next->bookmark);
        return;
    }
    // Nothing left to select: the editors empty, as the viewer does.
    showCurrentItem();
    tell(&WorkspaceListener::valuesChanged);
}

void Workspace::dropNewItem(Node *node, Node *selectAfter)
{
    NodeIndex.remove(keyOf(node));
    if (ClientDataSet.bookmark() == node->bookmark && ClientDataSet.state() == store::CachedDataSet::State::Insert)
        ClientDataSet.cancel();
    ClientDataSet.forgetRow(node->bookmark);
    selectOnly(selectAfter);
    m_tree.remove(node);
    if (selectAfter)
        ClientDataSet.gotoBookmark(selectAfter->bookmark);
}

void Workspace::commit()
{
    m_db.commitRetaining();
}

void Workspace::keepEditLock()
{
    if (ClientDataSet.state() == store::CachedDataSet::State::Edit && m_selected)
        takeRow(m_selected);
}

QString Workspace::keyOf(const Node *node) const
{
    if (!node || node == m_tree.root())
        return QStringLiteral("0");
    return QString::number(store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.kindCode)));
}

int Workspace::layerOf(const Node *node) const
{
    if (!node || node == m_tree.root())
        return 0;
    return int(store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.layer)));
}

qint64 Workspace::currentKey() const
{
    return ClientDataSet.asInt(store::item::KindCode);
}

Workspace::ViewerPause::ViewerPause(Workspace &ws, bool showAfter)
    : m_ws(ws)
    , m_was(ws.m_viewerRefresh)
    , m_showAfter(showAfter)
    , m_failures(std::uncaught_exceptions())
{
    m_ws.m_viewerRefresh = false;
}

Workspace::ViewerPause::~ViewerPause() noexcept(false)
{
    m_ws.m_viewerRefresh = m_was;
    if (!m_showAfter)
        return;
    if (std::uncaught_exceptions() == m_failures) {
        m_ws.showCurrentItem();
        return;
    }
    try {
        m_ws.showCurrentItem();
    } catch (...) {
    }
}

void Workspace::showCurrentItem()
{
    if (m_viewerRefresh)
        tell(&WorkspaceListener::currentItemChanged);
}

void Workspace::afterScroll()
{
    showCurrentItem();
}

// A file attached to an item stays with it until it is saved or cancelled; leaving the
// item drops it, so that no row ever names a file it does not hold.
void Workspace::beforeLeave()
{
    if (m_pendingFile && m_attached.owner == currentKey())
        dropAttachedFile();
}

void Workspace::setAttachedFile(AttachedFile file)
{
    m_attached = std::move(file);
    m_pendingFile = true;
}

void Workspace::dropAttachedFile()
{
    const store::CachedDataSet::State state = ClientDataSet.state();
    if (m_pendingFile && m_attached.owner == currentKey()
        && (state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert)) {
        ClientDataSet.setValue(store::item::Ext, m_attached.extBefore);
        ClientDataSet.setValue(store::item::FileName, m_attached.fileNameBefore);
    }
    m_pendingFile = false;
    m_attached = {};
}

}
