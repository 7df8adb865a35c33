#pragma once

namespace store {
class Database;
}

namespace fulltext {

// A kept text's change number (FT_TEXT.SEQ) is taken only by the holder of the
// numbering row (FT_STATE 2), who commits soon after: the numbers become visible in the
// order they were taken, and a reader that asks for those above the highest it has
// read misses none (fulltext/liveness). Waits while another workstation holds it (it
// numbers one batch, a second or so); a DatabaseError of cause Conflict when it is held
// for longer. Held until the transaction ends.
void holdNumbering(store::Database &db);

}
