/*
 * Holds the rows of one select in memory for browsing and editing, and writes the changes back in
 * one transaction. Rows read are kept packed in blocks and unpacked into a vector of values only
 * when changed; a bookmark is a row's index in m_rows, which only close shrinks, so a bookmark
 * lasts as long as its row, while m_order lists the visible rows' bookmarks in display order and
 * m_current is a position in m_order. Edits go through m_buffer: edit, append or insert start one,
 * post marks the row pending and cancel drops it. applyUpdates writes every pending row and
 * deletion, then clears the marks. The owner hears of changes through the stateChanged,
 * dataChanged, afterScroll, beforeLeave, beforePost and onNewRecord callbacks.
 */
#include "store/cacheddataset.h"

#include "store/database.h"
#include "store/databaseerror.h"
#include "store/gb2312.h"
#include "store/savepoint.h"
#include "store/statements.h"

#include <algorithm>

namespace store {

namespace {

// Returned by value() when there is no current row.
const Value NullValue;

}

CachedDataSet::CachedDataSet(Database &db, std::vector<FieldDef> fields)
    : m_db(db)
    , m_fields(std::move(fields))
    , m_select(db)
{
}

CachedDataSet::~CachedDataSet() = default;

void CachedDataSet::setSelectSql(const QString &sql)
{
    m_select.setSql(sql);
    m_selectSql = sql;
}

void CachedDataSet::bindSelect(const QString &name, const Value &value)
{
    m_select.bind(name, value);
}

// Builds the modify statement once per column list: each column gets "COL = :COL" and the field of
// the same name, matched case-insensitively, or -1 when there is none; columns {"TITLE", "MEMO"}
// of table T give "update T set TITLE = :TITLE, MEMO = :MEMO where ...", kept whole in m_modifySql
// for rows with no original values.
void CachedDataSet::setUpdateSql(const QString &insertSql, const sql::RowUpdate &modify, const QString &deleteSql)
{
    m_insertSql = insertSql;
    m_deleteSql = deleteSql;
    m_modifyHead = QStringLiteral("update %1 set ").arg(QLatin1String(modify.table));
    m_modifyTail = QStringLiteral(" where %1").arg(QLatin1String(modify.where));
    m_assignments.clear();
    QStringList all;
    for (const char *name : modify.columns) {
        const QString column = QLatin1String(name);
        int field = -1;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name.compare(column, Qt::CaseInsensitive) == 0)
                field = int(i);
        }
        m_assignments.push_back({field, column + QStringLiteral(" = :") + column});
        all << m_assignments.back().text;
    }
    m_modifySql = m_modifyHead + all.join(QStringLiteral(", ")) + m_modifyTail;
}

void CachedDataSet::setGenerator(const QString &field, const QString &generator)
{
    m_generatorField = field;
    m_generator = generator;
}

// stateChanged fires only when the state really changes.
void CachedDataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (stateChanged)
        stateChanged();
}

// dataChanged is held back while controls are disabled.
void CachedDataSet::notifyData()
{
    if (m_controlsDisabled == 0 && dataChanged)
        dataChanged();
}

// Does nothing at a count of zero; the last enable sends the one held-back notice.
void CachedDataSet::enableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        notifyData();
}

void CachedDataSet::scrolled()
{
    notifyData();
    if (afterScroll)
        afterScroll();
}

// Fields are matched to the select's columns by name once, then every row is read, packed, before
// the select is closed.
void CachedDataSet::open()
{
    close();
    m_select.open();
    std::vector<int> columns(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        columns[i] = m_select.fieldIndex(m_fields[i].name);

    PackedRows rows;
    while (m_select.next())
        rows.add(m_select, columns);
    m_select.close();
    appendRows(std::move(rows));
    // An empty result leaves no current row, at end of file.
    m_current = m_order.empty() ? -1 : 0;
    m_eof = m_order.empty();
    setState(State::Browse);
    scrolled();
}

// Leaves the set browsing with no rows, so that append or insert can start a row.
void CachedDataSet::openEmpty()
{
    close();
    setState(State::Browse);
}

// The block's rows take the next bookmarks, for example 100 to 119 after 100 rows, and go to the
// end of m_order, which keeps rows read in ascending order for indexOf.
CachedDataSet::Bookmark CachedDataSet::appendRows(PackedRows rows)
{
    ++m_changes;
    const Bookmark first = Bookmark(m_rows.size());
    m_order.reserve(m_order.size() + size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_rows.emplace_back().packed = rows.row(i);
        m_order.push_back(first + i);
    }
    m_packed.push_back(std::move(rows));
    return first;
}

// Bookmarks, in order and without repeats, of live rows not deleted whose trimmed text in the
// field contains the text, case-sensitively; an empty text finds nothing.
std::vector<CachedDataSet::Bookmark> CachedDataSet::rowsContaining(int field, const QString &text) const
{
    std::vector<Bookmark> found;
    if (text.isEmpty())
        return found;
    auto holds = [&](const Row &row) {
        return row.alive && row.pending != Pending::Deleted
               && trimmed(toText(fieldOf(row, field))).contains(text, Qt::CaseSensitive);
    };
    // The packed rows are searched for the text's bytes, and only the rows found are
    // decoded; words the database's encoding cannot hold are looked for row by row.
    const bool encodable = gb2312::firstUnencodable(text) < 0;
    Bookmark first = 0;
    for (const PackedRows &rows : m_packed) {
        if (encodable) {
            for (const int index : rows.rowsWithBytes(field, gb2312::encode(text))) {
                const Row &row = m_rows[size_t(first + index)];
                // A packed hit that has been unpacked is skipped here, as its values may have
                // changed; it is checked from m_unpacked instead.
                if (!row.values && holds(row))
                    found.push_back(first + index);
            }
        }
        first += rows.size();
    }
    if (encodable) {
        for (const Bookmark b : m_unpacked) {
            if (holds(m_rows[size_t(b)]))
                found.push_back(b);
        }
    } else {
        for (size_t b = 0; b < m_rows.size(); ++b) {
            if (holds(m_rows[b]))
                found.push_back(Bookmark(b));
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Drops every row, so no bookmark taken before stays valid.
void CachedDataSet::close()
{
    ++m_changes;
    m_select.close();
    m_rows.clear();
    m_packed.clear();
    m_unpacked.clear();
    m_order.clear();
    m_deleted.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    m_modified = false;
    setState(State::Inactive);
}

// Only called with a current row to leave.
void CachedDataSet::leaving()
{
    if (beforeLeave && m_current >= 0)
        beforeLeave();
}

// An open edit is posted when something changed and cancelled otherwise; post may throw, and then
// the move that called this is refused with the position unchanged.
void CachedDataSet::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

// The index is clamped: of ten rows, 25 lands on 9 and -3 on 0.
void CachedDataSet::moveToRow(int index)
{
    if (index != m_current)
        leaving();
    checkBrowseMode();
    if (m_order.empty()) {
        m_current = -1;
        m_eof = true;
        return;
    }
    m_current = std::clamp(index, 0, int(m_order.size()) - 1);
    m_eof = false;
    scrolled();
}

void CachedDataSet::first()
{
    moveToRow(0);
}

void CachedDataSet::last()
{
    moveToRow(int(m_order.size()) - 1);
}

void CachedDataSet::moveTo(int index)
{
    moveToRow(index);
}

// On the last row only eof is set, with no move and no scroll notice, which ends a loop that calls
// next until eof.
void CachedDataSet::next()
{
    if (m_current + 1 < int(m_order.size()))
        leaving();
    checkBrowseMode();
    if (m_current + 1 >= int(m_order.size())) {
        m_eof = true;
        return;
    }
    ++m_current;
    scrolled();
}

// Clears eof even when already on the first row.
void CachedDataSet::prior()
{
    if (m_current > 0)
        leaving();
    checkBrowseMode();
    m_eof = false;
    if (m_current <= 0)
        return;
    --m_current;
    scrolled();
}

CachedDataSet::Bookmark CachedDataSet::bookmark() const
{
    return m_current < 0 ? NoBookmark : m_order[size_t(m_current)];
}

bool CachedDataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark >= 0 && bookmark < Bookmark(m_rows.size()) && m_rows[size_t(bookmark)].alive
           && m_rows[size_t(bookmark)].pending != Pending::Deleted;
}

int CachedDataSet::indexOf(Bookmark bookmark) const
{
    if (!bookmarkValid(bookmark))
        return -1;
    // The row being looked for is most often the current one. Rows read keep their
    // bookmarks' order, so a row read is found by halves; a new row may stand anywhere.
    if (m_current >= 0 && m_order[size_t(m_current)] == bookmark)
        return m_current;
    const auto sorted = std::lower_bound(m_order.begin(), m_order.end(), bookmark);
    if (sorted != m_order.end() && *sorted == bookmark)
        return int(sorted - m_order.begin());
    // Rows placed by insert or put back after a failed write can stand out of bookmark order, so a
    // miss by halves falls back to a full search.
    const auto at = std::find(m_order.begin(), m_order.end(), bookmark);
    return at == m_order.end() ? -1 : int(at - m_order.begin());
}

void CachedDataSet::gotoBookmark(Bookmark bookmark)
{
    if (bookmark != this->bookmark())
        leaving();
    checkBrowseMode();
    // Looked up only after checkBrowseMode, since posting or cancelling a new row can change
    // m_order.
    const int index = indexOf(bookmark);
    if (index < 0)
        throw DatabaseError(QStringLiteral("记录已不存在"));
    moveToRow(index);
}

// at() throws std::out_of_range for a position outside the rows.
CachedDataSet::Bookmark CachedDataSet::bookmarkAt(int index) const
{
    return m_order.at(size_t(index));
}

Value CachedDataSet::valueAt(int index, int field) const
{
    return fieldOf(m_rows[size_t(m_order.at(size_t(index)))], field);
}

// Unpacked values come before packed ones; a row with neither reads as null in every field.
Value CachedDataSet::fieldOf(const Row &row, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        throw DatabaseError(QStringLiteral("没有第%1个字段").arg(field));
    if (row.values)
        return (*row.values)[size_t(field)];
    return row.packed ? PackedRows::value(row.packed, field) : Value();
}

std::vector<Value> CachedDataSet::valuesOf(const Row &row) const
{
    if (row.values)
        return *row.values;
    if (row.packed)
        return PackedRows::values(row.packed, int(m_fields.size()));
    return std::vector<Value>(m_fields.size());
}

// A packed row is unpacked the first time it is changed.
std::vector<Value> &CachedDataSet::changeable(Bookmark bookmark)
{
    Row &row = m_rows.at(size_t(bookmark));
    if (!row.values)
        holdValues(bookmark, valuesOf(row));
    return *row.values;
}

void CachedDataSet::holdValues(Bookmark bookmark, std::vector<Value> values)
{
    ++m_changes;
    Row &row = m_rows[size_t(bookmark)];
    // Pushed only when the row had no values yet, so each bookmark is in m_unpacked once.
    if (!row.values)
        m_unpacked.push_back(bookmark);
    row.values = std::make_unique<std::vector<Value>>(std::move(values));
}

int CachedDataSet::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    throw DatabaseError(QStringLiteral("没有字段“%1”").arg(name));
}

CachedDataSet::Row &CachedDataSet::currentRow()
{
    return m_rows[size_t(m_order.at(size_t(m_current)))];
}

Value CachedDataSet::value(int field) const
{
    if (m_current < 0)
        return NullValue;
    // While editing, the buffer is read, so values set but not posted are seen.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.at(size_t(field));
    return fieldOf(m_rows[size_t(m_order[size_t(m_current)])], field);
}

void CachedDataSet::setValue(int field, const Value &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DatabaseError(QStringLiteral("数据集不在编辑状态"));
    Value &slot = m_buffer.at(size_t(field));
    // Writing the value already there does not set m_modified, so an edit that changed nothing is
    // cancelled rather than posted when left.
    if (slot == value)
        return;
    slot = value;
    m_modified = true;
    notifyData();
}

// Already editing returns true without touching the buffer; with no current row, or not browsing,
// it returns false.
bool CachedDataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_state != State::Browse || m_current < 0)
        return false;
    m_buffer = valuesOf(currentRow());
    m_modified = false;
    setState(State::Edit);
    return true;
}

void CachedDataSet::append()
{
    leaving();
    checkBrowseMode();
    // Append puts the new row at the end; insert puts it at the current position, or first when
    // there is no row.
    startNew(int(m_order.size()));
}

void CachedDataSet::insert()
{
    leaving();
    checkBrowseMode();
    startNew(m_current < 0 ? 0 : m_current);
}

void CachedDataSet::startNew(int position)
{
    if (m_state != State::Browse)
        throw DatabaseError(QStringLiteral("数据集未打开"));
    // The new row takes the next bookmark with null values already held, and is placed at the
    // position given, out of bookmark order.
    m_rows.emplace_back();
    holdValues(Bookmark(m_rows.size() - 1), std::vector<Value>(m_fields.size()));
    m_order.insert(m_order.begin() + position, std::int64_t(m_rows.size() - 1));
    m_current = position;
    m_eof = false;
    m_buffer.assign(m_fields.size(), Value());
    setState(State::Insert);
    // The generated field is filled from the database at once.
    if (!m_generator.isEmpty()) {
        const int field = fieldIndex(m_generatorField);
        if (store::isNull(m_buffer[size_t(field)]))
            m_buffer[size_t(field)] = m_db.nextValue(m_generator);
    }
    if (onNewRecord)
        onNewRecord();
    // Cleared after onNewRecord, so values it sets do not count: a new row left untouched is
    // cancelled, not posted, when the user moves away.
    m_modified = false;
    scrolled();
}

void CachedDataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // beforePost may throw to refuse, leaving the edit open; so does a required field left null.
    if (beforePost)
        beforePost();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].required && store::isNull(m_buffer[i]))
            throw DatabaseError(QStringLiteral("字段“%1”必须有值").arg(m_fields[i].name));
    }
    Row &row = currentRow();
    if (m_state == State::Insert) {
        row.pending = Pending::Inserted;
    } else if (row.pending == Pending::None) {
        row.original = std::make_unique<std::vector<Value>>(valuesOf(row));
        row.pending = Pending::Modified;
    }
    holdValues(m_order[size_t(m_current)], std::move(m_buffer));
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    notifyData();
}

void CachedDataSet::cancel()
{
    ++m_changes;
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_modified = false;
        setState(State::Browse);
        notifyData();
    } else if (m_state == State::Insert) {
        currentRow().alive = false;
        m_order.erase(m_order.begin() + m_current);
        if (m_current >= int(m_order.size()))
            m_current = int(m_order.size()) - 1;
        m_eof = m_order.empty();
        m_buffer.clear();
        m_modified = false;
        setState(State::Browse);
        scrolled();
    }
}

void CachedDataSet::remove()
{
    ++m_changes;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    leaving();
    checkBrowseMode();
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("没有可删除的记录"));
    Row &row = currentRow();
    // A row never written is just dropped; any other keeps its former mark and position so that a
    // failed write can put it back.
    if (row.pending == Pending::Inserted) {
        row.alive = false;
    } else {
        row.beforeDeletion = row.pending;
        row.pending = Pending::Deleted;
        row.removedAt = m_current;
        m_deleted.push_back(m_order[size_t(m_current)]);
    }
    m_order.erase(m_order.begin() + m_current);
    if (m_current >= int(m_order.size()))
        m_current = int(m_order.size()) - 1;
    m_eof = m_order.empty();
    scrolled();
}

bool CachedDataSet::hasPendingUpdates() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_order.begin(), m_order.end(),
                       [this](std::int64_t b) { return m_rows[size_t(b)].pending != Pending::None; });
}

// Each field is bound twice, as :TITLE and :OLD_TITLE for a field TITLE; OLD_ takes the stored
// values when they were kept, else the current ones, as for new and deleted rows.
void CachedDataSet::bindRow(Query &query, const Row &row) const
{
    const std::vector<Value> values = valuesOf(row);
    const std::vector<Value> &old = row.original ? *row.original : values;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        query.bind(m_fields[i].name, values[i]);
        query.bind(QStringLiteral("OLD_") + m_fields[i].name, old[i]);
    }
}

QString CachedDataSet::modifyStatement(const Row &row) const
{
    if (m_assignments.empty() || !row.original || !row.values)
        return m_modifySql;
    QStringList written;
    for (const Assignment &a : m_assignments) {
        // Only changed columns are written, and a column with no field always is: with only MEMO
        // changed the statement sets MEMO alone, and with nothing changed it is empty and the row
        // is skipped.
        if (a.field < 0 || (*row.values)[size_t(a.field)] != (*row.original)[size_t(a.field)])
            written << a.text;
    }
    return written.isEmpty() ? QString() : m_modifyHead + written.join(QStringLiteral(", ")) + m_modifyTail;
}

// Inserts and modifications go in display order, then deletions; writing holds the bookmark of the
// row at hand, so a failure can be traced to it.
void CachedDataSet::writeRows(Bookmark &writing)
{
    Query insert(m_db);
    Query modify(m_db);
    insert.setSql(m_insertSql);
    for (const std::int64_t b : m_order) {
        const Row &row = m_rows[size_t(b)];
        if (row.pending == Pending::None)
            continue;
        writing = b;
        if (row.pending == Pending::Inserted) {
            bindRow(insert, row);
            insert.execute();
            continue;
        }
        const QString sql = modifyStatement(row);
        if (sql.isEmpty())
            continue;
        // The statement text is replaced only when it differs, so rows changing the same columns
        // reuse it.
        if (modify.sql() != sql)
            modify.setSql(sql);
        bindRow(modify, row);
        modify.executeOnOneRow(m_goneText);
    }
    if (!m_deleted.empty()) {
        Query remove(m_db);
        remove.setSql(m_deleteSql);
        for (const std::int64_t b : m_deleted) {
            writing = b;
            bindRow(remove, m_rows[size_t(b)]);
            remove.executeOnOneRow(m_goneText);
        }
    }
    writing = NoBookmark;
}

void CachedDataSet::applyUpdates(const std::function<void()> &more)
{
    if (m_state == State::Inactive)
        return;
    checkBrowseMode();
    Bookmark writing = NoBookmark;
    bool rowsWritten = false;
    try {
        // The rows and whatever more writes are done in one atomic step: they are kept together or
        // not at all.
        atomically(m_db, QStringLiteral("APPLY_UPDATES"), [&] {
            writeRows(writing);
            rowsWritten = true;
            if (more)
                more();
        });
    } catch (...) {
        // A failure while writing rows puts the failing row back as it was; a failure in more
        // leaves the rows alone. Either way every pending mark stays, so a retry writes all of
        // them again.
        if (!rowsWritten)
            restoreFailedRow(writing);
        editCurrentAgain(rowsWritten);
        throw;
    }
    settleApplied();
}

// Called only after a successful write: every row is stored as it stands and deleted rows die.
void CachedDataSet::settleApplied()
{
    ++m_changes;
    for (const std::int64_t b : m_order) {
        Row &row = m_rows[size_t(b)];
        row.pending = Pending::None;
        row.original.reset();
    }
    for (const std::int64_t b : m_deleted) {
        m_rows[size_t(b)].alive = false;
        m_rows[size_t(b)].pending = Pending::None;
    }
    m_deleted.clear();
}

void CachedDataSet::restoreFailedRow(Bookmark failed)
{
    ++m_changes;
    // The current row is left to editCurrentAgain.
    if (failed == NoBookmark || failed >= Bookmark(m_rows.size()) || failed == bookmark())
        return;
    Row &row = m_rows[size_t(failed)];
    if (row.pending == Pending::Deleted) {
        // The row comes back where it was; the other deletions stay pending.
        m_deleted.erase(std::find(m_deleted.begin(), m_deleted.end(), failed));
        row.pending = row.beforeDeletion;
        const int at = std::clamp(row.removedAt, 0, int(m_order.size()));
        m_order.insert(m_order.begin() + at, failed);
        // A row removed at 3 with 5 current comes back at 3, and current becomes 6, still on the
        // same row.
        if (m_current >= at || m_current < 0)
            ++m_current;
        m_eof = false;
    } else if (row.pending == Pending::Modified && row.original) {
        // Its edit ended when the user left it: it goes back to what is stored.
        row.values = std::move(row.original);
        row.pending = Pending::None;
    }
}

// Reopens the current row's edit: the buffer takes its posted values, the row goes back to its
// stored ones and loses its mark, and the state is Insert for a new row and Edit otherwise, so the
// next post marks it again.
void CachedDataSet::editCurrentAgain(bool evenUnchanged)
{
    ++m_changes;
    if (m_current < 0)
        return;
    Row &row = currentRow();
    if (row.pending == Pending::None && !evenUnchanged)
        return;
    const Pending pending = row.pending;
    m_buffer = valuesOf(row);
    m_modified = pending != Pending::None;
    if (pending == Pending::Modified && row.original)
        row.values = std::move(row.original);
    row.original.reset();
    row.pending = Pending::None;
    setState(pending == Pending::Inserted ? State::Insert : State::Edit);
    notifyData();
}

Value CachedDataSet::valueOf(Bookmark bookmark, int field) const
{
    if (!bookmarkValid(bookmark))
        throw DatabaseError(QStringLiteral("记录已不存在"));
    return fieldOf(m_rows[size_t(bookmark)], field);
}

// Drops a row from view without writing anything.
void CachedDataSet::forgetRow(Bookmark bookmark)
{
    ++m_changes;
    const int index = indexOf(bookmark);
    if (index < 0)
        return;
    if (index == m_current)
        checkBrowseMode();
    m_rows[size_t(bookmark)].alive = false;
    m_rows[size_t(bookmark)].pending = Pending::None;
    m_order.erase(m_order.begin() + index);
    // Rows after the current one shift back; with 5 rows and 4 current, forgetting 4 makes 3
    // current.
    if (index < m_current || m_current >= int(m_order.size()))
        --m_current;
    m_eof = m_order.empty();
}

void CachedDataSet::forgetRows(const std::vector<Bookmark> &bookmarks)
{
    ++m_changes;
    // Few rows go one at a time; more are removed in one pass over m_order.
    if (bookmarks.size() < 8) {
        for (const Bookmark b : bookmarks)
            forgetRow(b);
        return;
    }
    // An edit of the current row is settled first: a refusal leaves everything as it was.
    const Bookmark current = bookmark();
    const bool currentGone = std::find(bookmarks.begin(), bookmarks.end(), current) != bookmarks.end();
    if (currentGone)
        checkBrowseMode();
    for (const Bookmark b : bookmarks) {
        // Invalid bookmarks are skipped, so repeats and rows already gone do no harm.
        if (!bookmarkValid(b))
            continue;
        m_rows[size_t(b)].alive = false;
        m_rows[size_t(b)].pending = Pending::None;
    }
    // The current row, when gone, gives way to the row after it (or before, at the end).
    int firstAfter = -1;
    int kept = 0;
    for (int i = 0; i < int(m_order.size()); ++i) {
        const Row &row = m_rows[size_t(m_order[size_t(i)])];
        if (!row.alive)
            continue;
        if (currentGone && firstAfter < 0 && i > m_current)
            firstAfter = kept;
        if (!currentGone && m_order[size_t(i)] == current)
            m_current = kept;
        m_order[size_t(kept++)] = m_order[size_t(i)];
    }
    m_order.resize(size_t(kept));
    // With 4 current and the rows at 2, 4 and 5 gone, the row from 6, now at 3, becomes current;
    // with none after it, the last row does.
    if (currentGone)
        m_current = firstAfter >= 0 ? firstAfter : kept - 1;
    m_eof = m_order.empty();
}

// Copies from a query row every field whose name it has; fields it lacks keep their values, and a
// row being edited is left whole.
void CachedDataSet::setStoredRow(Bookmark bookmark, const Query &row)
{
    if ((m_state == State::Edit || m_state == State::Insert) && this->bookmark() == bookmark)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const int column = row.fieldIndex(m_fields[i].name);
        if (column >= 0)
            setStoredValue(bookmark, int(i), row.value(column));
    }
    if (this->bookmark() == bookmark)
        notifyData();
}

void CachedDataSet::setStoredValue(Bookmark bookmark, int field, const Value &value)
{
    ++m_changes;
    Row &row = m_rows.at(size_t(bookmark));
    changeable(bookmark).at(size_t(field)) = value;
    // The stored copy is changed too, so a pending modification compares and binds against the row
    // as it is now stored.
    if (row.original)
        (*row.original)[size_t(field)] = value;
    if ((m_state == State::Edit || m_state == State::Insert) && this->bookmark() == bookmark)
        m_buffer[size_t(field)] = value;
}

}
