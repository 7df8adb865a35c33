#pragma once

// Every SQL text the program issues, kept in one place and run as it stands.

#include <initializer_list>

namespace store::sql {

// How a changed row is written back: "update TABLE set C = :C, ... where KEY", each
// column set only when its value changed.
struct RowUpdate
{
    const char *table;
    std::initializer_list<const char *> columns;
    const char *where;
};

// Items
// Item query: head line, one of the two filter lines, tail line. Line 1 is the one replaced per user.
inline constexpr const char ItemQueryHead[] =
    "select  A.* from ";
inline constexpr const char ItemQueryAllItems[] =
    "DOCUMENT as A";
inline constexpr const char ItemQueryGrantedItems[] =
    "DOCUMENT as A,ROLES as B where A.KindCode=B.KindCode and B.DocRole=1 and B.UserID=:UserID";
inline constexpr const char ItemQueryTail[] =
    "ORDER BY Layer,SortID";
// The first rows of the item query alone, in its order; and all of them in the order they lie.
inline constexpr const char ItemQueryFirstHead[] =
    "select first (:Rows) A.* from ";
inline constexpr const char CreateItemOrderIndex[] = "create index IX_DOCUMENT_ORDER on DOCUMENT (LAYER, SORTID)";
inline constexpr const char InsertItem[] =
    "insert into DOCUMENT (KINDCODE, TITLE, PARENTCODE, PROPERTY, LAYER, LASTLAYER, FILENAME, MEMO, SORTID, CONTRACTNO, EXT) values (:KINDCODE, :TITLE, :PARENTCODE, :PROPERTY, :LAYER, :LASTLAYER, :FILENAME, :MEMO, :SORTID, :CONTRACTNO, :EXT)";
inline constexpr RowUpdate ModifyItem{
    "DOCUMENT",
    {"KINDCODE", "TITLE", "PARENTCODE", "PROPERTY", "LAYER", "LASTLAYER", "FILENAME", "MEMO", "SORTID", "CONTRACTNO", "EXT"},
    "KINDCODE = :OLD_KINDCODE"};
inline constexpr const char DeleteItem[] =
    "delete from DOCUMENT where KINDCODE = :OLD_KINDCODE";
// An item's children as stored, those hidden from the user included. A parent code
// stored with leading blanks still names its parent (trailing ones never count).
inline constexpr const char StoredChildren[] =
    "select KindCode, SortID from Document where (ParentCode=:ParentCode or (ParentCode starting with ' ' and trim(ParentCode)=:ParentCode)) order by SortID, KindCode";
inline constexpr const char ShiftSiblings[] =
    "update Document set SortID=SortID+1 where (ParentCode=:ParentCode or (ParentCode starting with ' ' and trim(ParentCode)=:ParentCode)) and SortID>=:SortID and KindCode<>:KindCode";
// An item's branch as stored, each item with its depth below it (1 for a child), the
// nearest first. A chain of parents that comes back on itself ends at a depth no tree
// reaches.
inline constexpr const char StoredBranch[] =
    "with recursive Branch (KindCode, Depth) as ("
    "select KindCode, 1 from Document where ParentCode=:ParentCode "
    "union all "
    "select D.KindCode, B.Depth+1 from Document D join Branch B on D.ParentCode=cast(B.KindCode as varchar(20)) where B.Depth<1000) "
    "select B.KindCode, B.Depth, D.Layer from Branch B join Document D on D.KindCode=B.KindCode order by B.Depth";
// Moves write only what they change, so that no other column of the row is written
// back from an older copy.
inline constexpr const char SetItemOrder[] =
    "update Document set SortID=:SortID where KindCode=:KindCode";
inline constexpr const char SetItemLayer[] =
    "update Document set Layer=:Layer where KindCode=:KindCode";
inline constexpr const char SetItemPlace[] =
    "update Document set ParentCode=:ParentCode, Layer=:Layer, SortID=:SortID where KindCode=:KindCode";
// An extension taken wrongly by an older workstation, mended unless changed since.
inline constexpr const char MendItemExt[] =
    "update Document set Ext=:Ext where KindCode=:KindCode and Ext=:OldExt";
// An edit starts from the stored row, locked (without waiting) until the edit ends.
// Whether the user is still a user, and still sees the item.
inline constexpr const char UserStillAllowed[] =
    "select (select count(*) from MSYSUSERS where USERID = :UserID), "
    "(select count(*) from ROLES where USERID = :UserID and KINDCODE = :KindCode and DOCROLE = 1) from RDB$DATABASE";
inline constexpr const char LockItem[] =
    "select * from DOCUMENT where KindCode=:KindCode with lock";
// Content search: three lines joined. The key names the items found, since titles need
// not be unique. The pattern is cast to bytes: left to itself, Firebird 3 takes it for a
// binary blob and then matches no pattern holding Chinese. "%" and "_" in the searched
// text are escaped: they are the characters themselves, as in the full-text index.
inline constexpr const char ContentSearchHead[] =
    "select Title, Document.KindCode ";
// Only the stored bytes of files whose text the index has not read (yet) are searched:
// the others are found through their text, and a file found without text has no words
// to find. Driven by the few rows of FT_CHANGE, never by every stored file.
inline constexpr const char ContentSearchFrom[] =
    "from FT_CHANGE C join BLOBFILE on BLOBFILE.KindCode=C.KindCode join Document on Document.KindCode=BLOBFILE.KindCode "
    "where CONTENT like cast(:Title as varchar(32765) character set octets) escape '\\'";
inline constexpr const char ContentSearchTail[] =
    "order by ParentCode,SortID";

// Files
inline constexpr const char SelectFile[] =
    "select * from BlobFile where KindCode=:KindCode";
inline constexpr const char DeleteFile[] =
    "delete from BLOBFILE where KindCode=:KindCode";
inline constexpr const char FileExists[] =
    "select KindCode from BlobFile where KindCode=:KindCode";
inline constexpr const char InsertFileContent[] =
    " insert into BLOBFILE(KindCode,Filecontent) values(:KindCode,:Filecontent)";
inline constexpr const char UpdateFileContent[] =
    " update BLOBFILE set Filecontent=:Filecontent where KindCode=:KindCode";
inline constexpr const char InsertFileWithObject[] =
    " insert into BLOBFILE(KindCode,Content,Filecontent) values(:KindCode,:Content,:Filecontent)";
inline constexpr const char UpdateFileWithObject[] =
    " update BLOBFILE set Content=:Content,Filecontent=:Filecontent where KindCode=:KindCode";

// Users
inline constexpr const char LoginUser[] =
    "select UserID,UserPWD,UserName,PositionID from MSysUsers  where UserID=:UserID";
// Whether an ID is taken, blanks around the stored ones not counting.
inline constexpr const char UserIdTaken[] =
    "select UserID from MSysUsers where trim(UserID)=:UserID";
inline constexpr const char AllUsers[] =
    "select * from MSysUsers";
inline constexpr const char InsertUser[] =
    "insert into MSysUsers (USERID, POSITIONID, USERNAME, USERPWD) values (:USERID, :POSITIONID, :USERNAME, :USERPWD)";
inline constexpr RowUpdate ModifyUser{
    "MSysUsers",
    {"USERID", "POSITIONID", "USERNAME", "USERPWD"},
    "USERID = :OLD_USERID"};
inline constexpr const char DeleteUser[] =
    "delete from MSysUsers where USERID = :OLD_USERID";
inline constexpr const char UserPassword[] =
    "select trim(UserPWD)  as PWD from MSysUsers where UserID = :UserID";
inline constexpr const char SetUserPassword[] =
    "update MSysUsers set UserPWD = :PWD where UserID = :UserID";

// Document rights
inline constexpr const char ItemRights[] =
    "select Roles.*,MSysUsers.UserName from Roles,MSysUsers where MSysUsers.UserID=Roles.UserID and KindCode=:KindCode and MSysUsers.UserID<>'admin' order by MSysUsers.UserID";
inline constexpr const char InsertRight[] =
    "insert into Roles (USERID, KINDCODE, DOCROLE) values (:USERID, :KINDCODE, :DOCROLE)";
inline constexpr RowUpdate ModifyRight{
    "Roles",
    {"USERID", "KINDCODE", "DOCROLE"},
    "USERID = :OLD_USERID and KINDCODE = :OLD_KINDCODE"};
inline constexpr const char DeleteRight[] =
    "delete from Roles where USERID = :OLD_USERID and KINDCODE = :OLD_KINDCODE";
// Every user gets a row for the item, not visible: opening the window grants nothing.
inline constexpr const char AddMissingRights[] =
    "insert into Roles(Kindcode,UserID,DocRole) select :KindCode,UserID,0 from MSysUsers where UserID not in (select UserID from Roles where KindCode=:KindCode)";
inline constexpr const char InsertGrant[] =
    "insert into Roles(KindCode,UserID,DocRole) values(:KindCode,:UserID,1)";
// The one-row rule for many items of one user at once, inside the engine: Keys lists the
// items' keys, each followed by a comma. Granting (Role 1): no row gets one with 1, a row
// reading 0 or null is set to 1. Withdrawing (Role 0): no row gets one with 0, a row
// reading 1 is set to 0. Any other value stays.
inline constexpr const char ApplyRoleToItems[] =
    "execute block (UserID varchar(10) character set none = :UserID, Keys varchar(32000) character set none = :Keys,\n"
    "               Role integer = :Role) as\n"
    "declare p integer = 1;\n"
    "declare q integer;\n"
    "declare k integer;\n"
    "declare r integer;\n"
    "declare dbk char(8) character set octets;\n"
    "begin\n"
    "  while (p <= char_length(Keys)) do\n"
    "  begin\n"
    "    q = position(',', Keys, p);\n"
    "    k = cast(substring(Keys from p for q - p) as integer);\n"
    "    p = q + 1;\n"
    "    r = null;\n"
    "    select coalesce(DocRole, 0), rdb$db_key from Roles where UserID = :UserID and KindCode = :k into :r, :dbk;\n"
    "    if (r is null) then\n"
    "      insert into Roles(KindCode, UserID, DocRole) values(:k, :UserID, :Role);\n"
    "    else if (r = 1 - Role) then\n"
    "      update Roles set DocRole = :Role where rdb$db_key = :dbk;\n"
    "  end\n"
    "end";
// The size of Keys in bytes.
inline constexpr int RoleKeysSize = 32000;
// An item's parent as stored, for walking up past what a tree shows.
inline constexpr const char ItemParent[] =
    "select ParentCode from Document where KindCode=:KindCode";

// Function rights
inline constexpr const char UserRightNames[] =
    "select GroupID from SaleGroup where UserID=:UserID";
// The user ID is bound as a value, never pasted into the text.
inline constexpr const char DeleteUserRights[] =
    "delete from SaleGroup where UserID=:UserID";
inline constexpr const char InsertUserRight[] =
    "insert into SaleGroup (GroupID, UserID) values(:GroupID, :UserID)";

// Steps done whole or not at all inside the one transaction; %1 is the step's name.
inline constexpr const char Savepoint[] = "savepoint %1";
inline constexpr const char UndoToSavepoint[] = "rollback to savepoint %1";
inline constexpr const char ReleaseSavepoint[] = "release savepoint %1 only";

// A database's lock for a backup (0: none), and ending it, its delta file merged back.
inline constexpr const char BackupState[] = "select mon$backup_state from mon$database";
inline constexpr const char BeginBackup[] = "alter database begin backup";
inline constexpr const char EndBackup[] = "alter database end backup";

// Generator of item keys.
inline constexpr const char DocumentKeys[] = "GEN_DOCUMENT_ID";

}
