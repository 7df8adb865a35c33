#pragma once

namespace store {

class Database;

// The recycle bin's tables and the settings shared by every workstation, made when a
// database lacks them; older programs never read them, so to them a deleted item is gone:
// - BIN_ENTRY: one per deletion: the deleted item (ROOTKEY), its title, where it stood
//   (PARENTCODE, SORTID, its parents' keys from the top in ANCESTORS, their titles in
//   PLACE), who deleted it and when, and how many items and stored bytes it holds;
// - BIN_DOCUMENT and BIN_ROLES: the rows of its items and their grants, as they were,
//   under the entry's number. The stored files stay in BLOBFILE, untouched: a deletion
//   copies no file, and a restore finds them where they were;
// - HJ_SETTING: numbers kept for all workstations by name (how many days the bin keeps
//   an entry). Commits.
void ensureBinTables(Database &db);

}
