/*
 * Keeps earlier copies of an item's stored file as FILE_VERSION rows. keepStoredFile copies the
 * current BLOBFILE row into a new version, stampStoredFile records who stored the current file and
 * when, and trimVersions deletes all but the newest versions up to the kept count. fileVersions
 * lists the versions newest first, while writeVersion and versionFile stream one version's bytes
 * out. makeVersionCurrent swaps a version back in within one ItemEditing save: it keeps the
 * current file as a version, copies the chosen version into BLOBFILE, deletes that version, stamps
 * the file and trims. The count kept is a database setting read through versionsKept.
 */
#include "content/fileversions.h"

#include "content/viewfolder.h"
#include "store/actionrecord.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/settings.h"
#include "tree/itemediting.h"
#include "tree/workspace.h"

#include <QFile>
#include <QFileInfo>

namespace content {

// Ids come from a sequence, so the highest ids are the newest. With 3 kept and ids 4, 7, 9 and 12,
// only 4 is deleted. Returns how many rows were deleted.
int trimVersions(store::Database &db, qint64 key)
{
    store::Query query(db);
    query.setSql(QStringLiteral("delete from FILE_VERSION where KINDCODE=:KindCode and VERSIONID not in "
                                "(select first %1 VERSIONID from FILE_VERSION where KINDCODE=:KindCode "
                                "order by VERSIONID desc)")
                     .arg(versionsKept(db)));
    query.bind(QStringLiteral("KindCode"), key);
    return int(query.execute());
}

// Inserts nothing and returns false when the item has no BLOBFILE row or both of its columns are
// null. The left join keeps the version even without a FILE_STORED row, leaving STOREDBY and
// STOREDAT null. BYTES is the octet length of the file content, 0 when it is null.
bool keepStoredFile(store::Database &db, qint64 key, const QString &fileName, const QString &ext)
{
    store::Query query(db);
    // The engine copies the stored bytes into the version's row.
    query.setSql(QStringLiteral("insert into FILE_VERSION (VERSIONID, KINDCODE, FILENAME, EXT, BYTES, STOREDBY, STOREDAT, "
                                "REPLACEDAT, CONTENT, FILECONTENT) "
                                "select gen_id(FILE_VERSION_SEQ, 1), B.KINDCODE, :FileName, :Ext, "
                                "coalesce(octet_length(B.FILECONTENT), 0), S.STOREDBY, S.STOREDAT, current_timestamp, "
                                "B.CONTENT, B.FILECONTENT from BLOBFILE B left join FILE_STORED S on S.KINDCODE=B.KINDCODE "
                                "where B.KINDCODE=:KindCode and (B.FILECONTENT is not null or B.CONTENT is not null)"));
    query.bind(QStringLiteral("KindCode"), key);
    // Names another program stored with characters this one cannot write keep a "?" there.
    query.bind(QStringLiteral("FileName"), store::gb2312::storable(fileName, 80));
    query.bind(QStringLiteral("Ext"), store::gb2312::storable(ext, 10));
    return query.execute() > 0;
}

void stampStoredFile(store::Database &db, qint64 key, const QString &userId)
{
    store::Query query(db);
    // One FILE_STORED row per item, overwritten with the user and the current time on each store.
    query.setSql(QStringLiteral("update or insert into FILE_STORED (KINDCODE, STOREDBY, STOREDAT) "
                                "values (:KindCode, :UserID, current_timestamp) matching (KINDCODE)"));
    query.bind(QStringLiteral("KindCode"), key);
    query.bind(QStringLiteral("UserID"), userId);
    query.execute();
}

std::vector<FileVersion> fileVersions(store::Database &db, qint64 key)
{
    store::Query query(db);
    // The timestamps come back as text and are shortened when read below.
    query.setSql(QStringLiteral("select VERSIONID, FILENAME, EXT, BYTES, STOREDBY, cast(STOREDAT as varchar(24)), "
                                "cast(REPLACEDAT as varchar(24)) from FILE_VERSION where KINDCODE=:KindCode "
                                "order by VERSIONID desc"));
    query.bind(QStringLiteral("KindCode"), key);
    query.open();
    std::vector<FileVersion> versions;
    while (query.next()) {
        FileVersion version;
        version.id = store::toInt(query.value(0));
        // Only the part after the last path separator of the stored name is kept for display.
        version.fileName = QFileInfo(store::trimmed(store::toText(query.value(1)))).fileName();
        version.ext = store::trimmed(store::toText(query.value(2)));
        version.bytes = store::toInt(query.value(3));
        version.storedBy = store::trimmed(store::toText(query.value(4)));
        // left(16) keeps "YYYY-MM-DD HH:MM" of the text timestamp and drops the seconds.
        version.storedAt = store::toText(query.value(5)).left(16);
        version.replacedAt = store::toText(query.value(6)).left(16);
        versions.push_back(version);
    }
    return versions;
}

void writeVersion(store::Database &db, qint64 versionId, QIODevice &sink)
{
    store::Query query(db);
    query.setSql(QStringLiteral("select FILECONTENT from FILE_VERSION where VERSIONID=:Id"));
    query.bind(QStringLiteral("Id"), versionId);
    query.open();
    // A version removed by trimming or by being made current is no longer found.
    if (!query.next())
        throw AppError(QStringLiteral("该版本已不存在"));
    query.readBlob(QStringLiteral("FILECONTENT"), sink);
}

QString versionFile(tree::Workspace &ws, const FileVersion &version, ViewFolder &folder)
{
    // Access to the selected item is checked again before anything is written. The file gets a
    // fresh name in the view folder with the version's extension, then the view is recorded and
    // committed.
    ws.checkStillAllowed(ws.selected());
    const QString path = folder.uniqueFile(QStringLiteral("version-"), QStringLiteral(".") + version.ext);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    writeVersion(ws.db(), version.id, file);
    file.close();
    store::record(ws.db(), store::Act::View, ws.subjectOf(ws.selected()),
                  QStringLiteral("历史版本 %1（%2 被替换）").arg(version.fileName, version.replacedAt));
    ws.commit();
    return path;
}

int makeVersionCurrent(tree::Workspace &ws, qint64 versionId)
{
    // The version must belong to the current item, so an id from another item is reported as no
    // longer existing.
    const qint64 key = ws.currentKey();
    store::Query query(ws.db());
    query.setSql(QStringLiteral("select FILENAME, EXT from FILE_VERSION where VERSIONID=:Id and KINDCODE=:KindCode"));
    query.bind(QStringLiteral("Id"), versionId);
    query.bind(QStringLiteral("KindCode"), key);
    query.open();
    if (!query.next())
        throw AppError(QStringLiteral("该版本已不存在"));
    const store::Value fileName = query.value(0);
    const store::Value ext = query.value(1);
    // Closed so the same query can be reused inside the save step.
    query.close();

    store::ClientDataSet &items = ws.items();
    tree::ItemEditing editing(ws);
    editing.edit();
    // Read before the row takes the version's values, so the file being replaced is kept under its
    // own name and extension.
    const QString currentName = items.asText(store::item::FileName);
    const QString currentExt = items.asText(store::item::Ext);
    items.setValue(store::item::FileName, fileName);
    items.setValue(store::item::Ext, ext);
    int dropped = 0;
    try {
        editing.save([&] {
            // Taken inside the step: a version another workstation's save trimmed away
            // meanwhile is said, and the item's file stays as it was.
            query.setSql(QStringLiteral("select VERSIONID from FILE_VERSION where VERSIONID=:Id with lock"));
            query.bind(QStringLiteral("Id"), versionId);
            query.open();
            const bool there = query.next();
            query.close();
            if (!there)
                throw AppError(QStringLiteral("该版本已不存在"));
            keepStoredFile(ws.db(), key, currentName, currentExt);
            query.setSql(QStringLiteral("update BLOBFILE set "
                                        "CONTENT=(select CONTENT from FILE_VERSION where VERSIONID=:Id), "
                                        "FILECONTENT=(select FILECONTENT from FILE_VERSION where VERSIONID=:Id) "
                                        "where KINDCODE=:KindCode"));
            query.bind(QStringLiteral("Id"), versionId);
            query.bind(QStringLiteral("KindCode"), key);
            // No BLOBFILE row was updated, so the version's columns are inserted as a new row.
            if (query.execute() == 0) {
                query.setSql(QStringLiteral("insert into BLOBFILE (KINDCODE, CONTENT, FILECONTENT) "
                                            "select KINDCODE, CONTENT, FILECONTENT from FILE_VERSION where VERSIONID=:Id"));
                query.bind(QStringLiteral("Id"), versionId);
                query.executeOnOneRow(QStringLiteral("该版本已不存在"));
            }
            // The version now current is removed from the list, so the same file does not appear
            // twice.
            query.setSql(QStringLiteral("delete from FILE_VERSION where VERSIONID=:Id"));
            query.bind(QStringLiteral("Id"), versionId);
            query.executeOnOneRow(QStringLiteral("该版本已不存在"));
            stampStoredFile(ws.db(), key, ws.userId());
            // The bound is kept once the chosen version is out of the way.
            dropped = trimVersions(ws.db(), key);
            // Recorded inside the step, so the record is kept only if the whole swap succeeds.
            store::record(ws.db(), store::Act::VersionCurrent, ws.subjectOf(ws.selected()),
                          QFileInfo(store::toText(fileName)).fileName());
        });
    } catch (...) {
        // Nothing of the step stayed: neither does the version's name in the item.
        editing.cancel();
        throw;
    }
    return dropped;
}

int versionsKept(store::Database &db)
{
    return store::readSetting(db, store::VersionsKept);
}

void setVersionsKept(store::Database &db, int count)
{
    store::writeSetting(db, store::VersionsKept, count);
}

}
