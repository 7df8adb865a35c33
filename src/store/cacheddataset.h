#pragma once

#include "store/packedrows.h"
#include "store/query.h"
#include "store/value.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace store {

namespace sql {
struct RowUpdate;
}

class Database;

struct FieldDef
{
    enum class Kind { Integer, Text };

    QString name;
    Kind kind = Kind::Text;
    int size = 0; // bytes, for texts
    bool required = false;
};

// Rows of a select held in memory, changed there, and written back on apply through
// an insert, a modify and a delete statement (":NAME" for the new value of a field,
// ":OLD_NAME" for the value as read). A current row, the states browse, edit and
// insert, and bookmarks that stay valid while the data set is open.
class CachedDataSet
{
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = std::int64_t;
    static constexpr Bookmark NoBookmark = -1;

    CachedDataSet(Database &db, std::vector<FieldDef> fields);
    ~CachedDataSet();
    CachedDataSet(const CachedDataSet &) = delete;
    CachedDataSet &operator=(const CachedDataSet &) = delete;

    void setSelectSql(const QString &sql);
    void bindSelect(const QString &name, const Value &value);
    void setUpdateSql(const QString &insertSql, const sql::RowUpdate &modify, const QString &deleteSql);
    // What an apply says when a row it must change is no longer stored.
    void setGoneText(const QString &text) { m_goneText = text; }
    // A new row whose field is still empty takes the generator's next value.
    void setGenerator(const QString &field, const QString &generator);

    // Reads every row; the first becomes current.
    void open();
    // Opens without reading: rows come later through appendRows (read elsewhere, with
    // the select's text and values), and no row is current until a move.
    void openEmpty();
    // Adds rows read and packed in the order of fields; the bookmark of the first.
    Bookmark appendRows(PackedRows rows);
    // The select as set, for reading its rows elsewhere.
    QString selectSql() const { return m_selectSql; }
    // The rows whose text field contains the text (case-sensitive), by bookmark.
    std::vector<Bookmark> rowsContaining(int field, const QString &text) const;
    // Grows whenever any row changes, comes or goes: what was found in the rows before
    // still holds while it stays the same.
    quint64 changeCount() const { return m_changes; }
    // Forgets the rows, applied or not; every bookmark becomes invalid.
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int rowCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    // Position of the current row, -1 when there is none.
    int currentIndex() const { return m_current; }
    bool eof() const { return m_eof; }

    // Moves. Leaving a row being edited or inserted posts it when a field changed
    // (a refused post throws and nothing moves) and cancels it otherwise.
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int index);
    Bookmark bookmark() const;
    void gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;

    // Reading rows without moving, for scans.
    Bookmark bookmarkAt(int index) const;
    Value valueAt(int index, int field) const;
    int indexOf(Bookmark bookmark) const;

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int index) const { return m_fields[size_t(index)]; }
    // Throws when there is no such field.
    int fieldIndex(const QString &name) const;

    // Fields of the current row, as being edited.
    Value value(int field) const;
    Value value(const QString &name) const { return value(fieldIndex(name)); }
    qint64 asInt(const QString &name) const { return toInt(value(name)); }
    QString asText(const QString &name) const { return toText(value(name)); }
    void setValue(int field, const Value &value);
    void setValue(const QString &name, const Value &v) { setValue(fieldIndex(name), v); }
    // Whether a field of the row being edited or inserted has changed.
    bool isModified() const { return m_modified; }

    // Puts the current row into edit state; false when there is no row to edit.
    bool edit();
    // Starts a new row at the end, or before the current row.
    void append();
    void insert();
    // Posts the row being edited into the cache (after the before-post check).
    void post();
    void cancel();
    // Marks the current row deleted; the next row becomes current.
    void remove();

    // Writes every changed row in row order (a changed row writes only its changed
    // fields), then the deletions, then runs `more`, the other statements of the same
    // step; the current row stays current. It is all one step: when anything fails,
    // nothing of it stays in the database and no row is left pending that would fail
    // again: the current row is being edited again with its changes (when it had any,
    // or when `more` failed), so that the user can correct it or cancel; a failed
    // deletion is undone; another row that failed goes back to what is stored.
    void applyUpdates(const std::function<void()> &more = {});
    // Whether rows posted into the cache wait to be written.
    bool hasPendingUpdates() const;

    Value valueOf(Bookmark bookmark, int field) const;
    // Drops a row whose deletion was written directly; nothing is pending for it. When
    // it was the current row, a neighbour becomes current without a move: the caller
    // moves on.
    void forgetRow(Bookmark bookmark);
    // The same for many rows at once (a branch), in one pass over the row order.
    void forgetRows(const std::vector<Bookmark> &bookmarks);

    // Sets a field of any row as if it had been read so, without making the row pending:
    // for keeping rows in step with a statement that changed them in the database.
    void setStoredValue(Bookmark bookmark, int field, const Value &value);
    // Takes a row as just read (the fields of the query's current row, by name), when it
    // is not being edited; bound editors show it.
    void setStoredRow(Bookmark bookmark, const Query &row);

    // Events.
    // The current row is about to be left for another (or for a new one), before an
    // unfinished edit of it is settled.
    std::function<void()> beforeLeave;
    std::function<void()> afterScroll;
    std::function<void()> beforePost;
    std::function<void()> onNewRecord;
    std::function<void()> stateChanged;
    // The current row, or its values, changed: bound editors show it again.
    std::function<void()> dataChanged;

    // While disabled, dataChanged is not raised.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

private:
    enum class Pending : std::uint8_t { None, Inserted, Modified, Deleted };

    // A row as read is packed; once changed (or new) it holds its values.
    struct Row
    {
        const char *packed = nullptr;
        std::unique_ptr<std::vector<Value>> values;
        std::unique_ptr<std::vector<Value>> original; // values as read, once changed
        Pending pending = Pending::None;
        Pending beforeDeletion = Pending::None;
        int removedAt = -1; // its place in row order, while its deletion is pending
        bool alive = true;
    };

    // The modify statement's assignments, so that a row writes only the fields it
    // changed.
    struct Assignment
    {
        int field; // -1: not a field of the data set, always written
        QString text;
    };

    void setState(State state);
    void leaving();
    void notifyData();
    void scrolled();
    // Settles an unfinished edit before a move; false when nothing may move.
    void checkBrowseMode();
    void startNew(int position);
    void bindRow(Query &query, const Row &row) const;
    QString modifyStatement(const Row &row) const;
    // Writes every pending row; `writing` names the row at hand, so that a failure
    // knows which one failed.
    void writeRows(Bookmark &writing);
    // After a failed apply, which the engine undid whole. A row's statement failed:
    // that row, unless current, is as before the apply (a deletion undone, a change
    // dropped). Then the current row is edited again with its changes; when the work
    // after the rows failed, even without any.
    void restoreFailedRow(Bookmark failed);
    void editCurrentAgain(bool evenUnchanged);
    // After a successful apply: nothing is pending any more.
    void settleApplied();
    Value fieldOf(const Row &row, int field) const;
    std::vector<Value> valuesOf(const Row &row) const;
    std::vector<Value> &changeable(Bookmark bookmark);
    // The row holds these values from now on, in place of its packed ones.
    void holdValues(Bookmark bookmark, std::vector<Value> values);
    Row &currentRow();
    void moveToRow(int index);

    Database &m_db;
    std::vector<FieldDef> m_fields;
    Query m_select;
    QString m_selectSql;
    QString m_insertSql;
    QString m_modifySql;
    QString m_modifyHead;
    std::vector<Assignment> m_assignments;
    QString m_modifyTail;
    QString m_deleteSql;
    QString m_goneText = QStringLiteral("记录已被其他用户删除");
    QString m_generatorField;
    QString m_generator;

    std::deque<Row> m_rows;            // indexed by bookmark, never shrinks while open
    std::vector<PackedRows> m_packed;  // where the rows as read lie
    std::vector<std::int64_t> m_unpacked; // bookmarks of the rows that hold values
    std::vector<std::int64_t> m_order; // bookmarks of the visible rows, in row order
    std::vector<std::int64_t> m_deleted;
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
    std::vector<Value> m_buffer;
    bool m_modified = false;
    int m_controlsDisabled = 0;
    quint64 m_changes = 0;
};

}
