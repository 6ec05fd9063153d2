#pragma once

#include <functional>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/sqlite_statement.hpp"

namespace halvorsine::sdk::store {

// Rows kept in an older layout of a table. Rewriting them needs the store key (identifiers are
// hashed and sealed under it), which schema steps, being SQL, do not have: a step renames the
// older table aside and makes the new one, and the module that owns the table moves the rows
// over afterwards, in the same or a later transaction. Keyed off the aside table's presence, so
// a move that did not happen yet happens at the next opening.
//
// Runs `move` on every row that `select_sql` reads from the aside table `table`, then runs
// `drop_sql` (which drops it). Does nothing when `table` is not there. SQL texts are fixed.
using MoveRow = std::function<Expected<Unit, Error>(SqliteStatement& row)>;
Expected<Unit, Error> move_rows_aside(SqliteConnection& connection, std::string_view table,
                                      const char* select_sql, const char* drop_sql,
                                      const MoveRow& move);

}  // namespace halvorsine::sdk::store
