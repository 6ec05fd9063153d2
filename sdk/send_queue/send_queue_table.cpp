/*
 * Keeps the queued events in the SQL table `send_queue`, with the ids replaced by row keys and
 * everything readable sealed by the store's cipher. An echo becomes one row: five sealed text
 * fields plus, for a failed entry, a separately sealed failure. Loading reverses this in `seq`
 * order, which is the queue order. `ensure_send_queue_table` has to succeed before the other
 * calls, since it creates the table and rewrites rows of the older layout. Every function works
 * inside the transaction it is given and leaves ending it to the caller.
 */
#include "sdk/send_queue/send_queue_table.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "sdk/rooms/sql_rows.hpp"
#include "sdk/store/older_layout.hpp"

namespace halvorsine::sdk::send_queue {
namespace {

namespace sql = rooms::sql;

// These names are part of the context handed to the cipher for sealing and opening, so changing
// one would make rows already stored unreadable. `send_queue_failure` is only such a context:
// failures live in the `failure` column of `send_queue`.
constexpr std::string_view kContentTable = "send_queue";
constexpr std::string_view kFailureTable = "send_queue_failure";

// The row keys of an entry: its room and its transaction id.
struct EntryRow {
  std::string room;
  std::string transaction;
};

// Both the lookups and the sealing contexts are built from these keys, so each statement that
// finds a row by its ids has to derive them here, in the same way as the insert did.
EntryRow entry_row(store::StoreTransaction& tx, std::string_view room_id,
                   std::string_view transaction_id) {
  return {tx.row_key(room_id), tx.row_key(transaction_id)};
}

// Needs `echo.error` to be set, which `sealed_failure` checks first. A missing errcode is left out
// rather than written as null.
std::string failure_json(const LocalEcho& echo) {
  nlohmann::json failure{{"error", *echo.error}};
  if (echo.errcode)
    failure["errcode"] = *echo.errcode;
  // The error text comes from the server and may be cut inside a character: such bytes are
  // kept as U+FFFD rather than making the failure impossible to keep.
  return failure.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void read_failure(std::string_view text, LocalEcho& echo) {
  // Parsing without exceptions gives a discarded value for broken JSON, which is not an object.
  // The entry then still counts as failed, with an empty error text, instead of stopping the load.
  const auto failure = nlohmann::json::parse(text, nullptr, false);
  echo.state = SendState::failed;
  echo.error = failure.is_object() ? failure.value("error", std::string()) : std::string();
  if (failure.is_object() && failure.contains("errcode") && failure["errcode"].is_string())
    echo.errcode = failure["errcode"].get<std::string>();
}

// Opens a stored failure, sealed for the entry's (room, transaction) context, into `echo`.
Expected<Unit, Error> open_failure(store::StoreTransaction& tx, std::string_view room,
                                   std::string_view transaction, std::string_view sealed,
                                   LocalEcho& echo) {
  // The context must be the one used for sealing: ids in clear for rows of the older layout, row
  // keys for current ones. The caller therefore passes whichever fits its row.
  auto failure = tx.cipher().open({kFailureTable, room, transaction}, sealed);
  if (!failure)
    return unexpected(std::move(failure.error()));
  read_failure(*failure, echo);
  return Unit{};
}

std::optional<std::string> sealed_failure(store::StoreTransaction& tx, const EntryRow& row,
                                          const LocalEcho& echo) {
  // The presence of `error` decides, not `state`. Without one the column becomes NULL, which
  // `load_entries` reads as an entry that has not failed.
  if (!echo.error)
    return std::nullopt;
  return tx.cipher().seal({kFailureTable, row.room, row.transaction}, failure_json(echo));
}

Expected<Unit, Error> write_entry(store::StoreTransaction& tx, const LocalEcho& echo) {
  const auto row = entry_row(tx, echo.room_id, echo.transaction_id);
  // The order of these five fields is the stored format: room, transaction id, type, time,
  // content. `load_entries` and `store_content` pick them by position, so a change here must be
  // made there too, and rows already written keep the old order.
  const auto content = tx.cipher().seal_fields({kContentTable, row.room, row.transaction},
                                               {echo.room_id, echo.transaction_id, echo.event_type,
                                                std::to_string(echo.queued_at_ms), echo.content});
  const auto failure = sealed_failure(tx, row, echo);
  std::optional<sql::Blob> failure_blob;
  if (failure)
    failure_blob = sql::Blob{*failure};
  // `seq` is left to SQLite, so a new row goes behind all present ones. The UNIQUE pair refuses a
  // second row for the same room and transaction id.
  return sql::execute(tx.connection(),
                      "INSERT INTO send_queue (room_hash, txn_hash, content, failure) "
                      "VALUES (?1, ?2, ?3, ?4)",
                      sql::Blob{row.room}, sql::Blob{row.transaction}, sql::Blob{content},
                      failure_blob);
}

// Entries of the older layout, where the room, transaction id, type and time were in clear
// and the content and failure were sealed for the room and transaction id in clear. Rewritten
// in queue order, so none is lost and the order holds.
Expected<Unit, Error> move_older_entries(store::StoreTransaction& tx) {
  const auto move = [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
    LocalEcho echo;
    echo.room_id = row.column_text(0);
    echo.transaction_id = row.column_text(1);
    echo.event_type = row.column_text(2);
    echo.queued_at_ms = row.column_int(3);
    // Opened with the ids in clear, then sealed anew by `write_entry` under the row keys. Copying
    // the sealed bytes across would leave them tied to a context that `load_entries` does not use.
    auto content =
        tx.cipher().open({kContentTable, echo.room_id, echo.transaction_id}, row.column_blob(4));
    if (!content)
      return unexpected(std::move(content.error()));
    echo.content = std::move(*content);
    if (!row.column_is_null(5)) {
      if (auto read = open_failure(tx, echo.room_id, echo.transaction_id, row.column_blob(5), echo);
          !read) {
        return read;
      }
    }
    return write_entry(tx, echo);
  };
  // Reading by `seq` matters because each insert hands out a new number: old rows 3, 7 and 9 moved
  // into an empty table become 1, 2 and 3, still in the same order.
  return store::move_rows_aside(
      tx.connection(), "send_queue_v1",
      "SELECT room_id, txn_id, event_type, queued_at, content, failure FROM send_queue_v1 "
      "ORDER BY seq",
      "DROP TABLE send_queue_v1", move);
}

}  // namespace

// Version 2 only renames the old table and creates the new one, as plain SQL can neither compute
// row keys nor seal. The rows wait in `send_queue_v1` until `move_older_entries` rewrites them.
const store::ModuleMigrations& send_queue_migrations() {
  static const store::ModuleMigrations migrations{
      "send_queue",
      {
          {1,
           "CREATE TABLE send_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
           "room_id TEXT NOT NULL, txn_id TEXT NOT NULL, event_type TEXT NOT NULL, "
           "queued_at INTEGER NOT NULL, content BLOB NOT NULL, failure BLOB, "
           "UNIQUE (room_id, txn_id));"},
          // The entries of the older table are moved over by `ensure_send_queue_table`.
          {2,
           "ALTER TABLE send_queue RENAME TO send_queue_v1;"
           "CREATE TABLE send_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
           "room_hash BLOB NOT NULL, txn_hash BLOB NOT NULL, content BLOB NOT NULL, "
           "failure BLOB, UNIQUE (room_hash, txn_hash));"},
      }};
  return migrations;
}

Expected<Unit, Error> ensure_send_queue_table(store::StoreTransaction& tx) {
  if (auto migrated =
          store::apply_migrations(tx.connection(), std::span(&send_queue_migrations(), 1));
      !migrated) {
    return migrated;
  }
  // Comes after the migrations because it inserts into the table with the hash columns, which
  // version 2 creates.
  return move_older_entries(tx);
}

// Answers either the complete queue of all rooms or an error, never a partial list: an entry that
// cannot be opened fails the whole load.
Expected<std::vector<LocalEcho>, Error> load_entries(store::StoreTransaction& tx) {
  std::vector<LocalEcho> entries;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT room_hash, txn_hash, content, failure FROM send_queue ORDER BY seq",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        const EntryRow keys{row.column_blob(0), row.column_blob(1)};
        auto fields = tx.cipher().open_fields({kContentTable, keys.room, keys.transaction},
                                              row.column_blob(2), 5);
        if (!fields)
          return unexpected(std::move(fields.error()));
        auto& f = *fields;
        LocalEcho echo;
        echo.room_id = std::move(f[0]);
        echo.transaction_id = std::move(f[1]);
        echo.event_type = std::move(f[2]);
        // The time was sealed as decimal text, so "1500" comes back as 1500. Text without leading
        // digits would give 0 rather than an error.
        echo.queued_at_ms = std::strtoll(f[3].c_str(), nullptr, 10);
        echo.content = std::move(f[4]);
        if (!row.column_is_null(3)) {
          if (auto read = open_failure(tx, keys.room, keys.transaction, row.column_blob(3), echo);
              !read) {
            return read;
          }
        }
        entries.push_back(std::move(echo));
        return Unit{};
      });
  if (!read)
    return unexpected(std::move(read.error()));
  return entries;
}

Expected<Unit, Error> insert_entry(store::StoreTransaction& tx, const LocalEcho& echo) {
  return write_entry(tx, echo);
}

// Also clears a failure: an echo whose `error` is unset writes NULL. The row keeps its `seq`, so
// the entry holds its place in the queue.
Expected<Unit, Error> store_failure(store::StoreTransaction& tx, const LocalEcho& echo) {
  const auto row = entry_row(tx, echo.room_id, echo.transaction_id);
  const auto failure = sealed_failure(tx, row, echo);
  std::optional<sql::Blob> failure_blob;
  if (failure)
    failure_blob = sql::Blob{*failure};
  return sql::execute(tx.connection(),
                      "UPDATE send_queue SET failure = ?3 WHERE room_hash = ?1 AND txn_hash = ?2",
                      sql::Blob{row.room}, sql::Blob{row.transaction}, failure_blob);
}

Expected<Unit, Error> store_content(store::StoreTransaction& tx, std::string_view room_id,
                                    std::string_view transaction_id, std::string_view content) {
  // The other sealed fields are kept: read, then sealed again with the new content.
  const auto row = entry_row(tx, room_id, transaction_id);
  // Stays empty when no row matches, which tells an unknown entry apart from one that was read.
  // The UNIQUE pair means at most one row can fill it.
  std::optional<std::vector<std::string>> fields;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT content FROM send_queue WHERE room_hash = ?1 AND txn_hash = ?2",
      [&](store::SqliteStatement& statement) -> Expected<Unit, Error> {
        auto opened = tx.cipher().open_fields({kContentTable, row.room, row.transaction},
                                              statement.column_blob(0), 5);
        if (!opened)
          return unexpected(std::move(opened.error()));
        fields = std::move(*opened);
        return Unit{};
      },
      sql::Blob{row.room}, sql::Blob{row.transaction});
  // With no matching row `read` is a success, so an unknown entry is answered as success with
  // nothing written.
  if (!read || !fields)
    return read;
  const auto& f = *fields;
  // Fields 0 to 3 go back unchanged and only field 4, the old content, is replaced. A stored
  // failure is not touched here; clearing it takes `store_failure`.
  const auto sealed = tx.cipher().seal_fields({kContentTable, row.room, row.transaction},
                                              {f[0], f[1], f[2], f[3], content});
  return sql::execute(tx.connection(),
                      "UPDATE send_queue SET content = ?3 WHERE room_hash = ?1 AND txn_hash = ?2",
                      sql::Blob{row.room}, sql::Blob{row.transaction}, sql::Blob{sealed});
}

// The other rows keep their `seq`, and AUTOINCREMENT does not reuse a number: after deleting 3 out
// of 1, 2, 3, the next entry gets 4. Gaps are harmless, as only the order counts.
Expected<Unit, Error> delete_entry(store::StoreTransaction& tx, std::string_view room_id,
                                   std::string_view transaction_id) {
  const auto row = entry_row(tx, room_id, transaction_id);
  return sql::execute(tx.connection(),
                      "DELETE FROM send_queue WHERE room_hash = ?1 AND txn_hash = ?2",
                      sql::Blob{row.room}, sql::Blob{row.transaction});
}

}  // namespace halvorsine::sdk::send_queue
