/*
 * Stores and reads account data events, one row per type, or per room and type. Names are turned
 * into row keys before they reach the SQL, and the event text is sealed before it is written. Each
 * getter opens the row under the context its matching put function sealed it with: the table name
 * followed by the row keys. A change to one side's context must therefore be made on the other as
 * well, and rows already stored depend on it.
 */
#include "sdk/rooms/account_data_table.hpp"

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

// Runs a query whose first column is a sealed value and opens it. `values` fill the placeholders
// ?1, ?2 and so on in the order given. No row leaves `found` empty, which is a success and differs
// from a stored empty text; a failure to open the value or to read the rows comes back as an
// error.
Expected<std::optional<std::string>, Error> read_sealed(store::StoreTransaction& tx,
                                                        const char* fixed_sql,
                                                        store::StoreCipher::Context context,
                                                        auto... values) {
  std::optional<std::string> found;
  auto read = sql::for_each_row(
      tx.connection(), fixed_sql,
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto opened = tx.cipher().open(context, row.column_blob(0));
        if (!opened)
          return unexpected(std::move(opened.error()));
        found = std::move(*opened);
        return Unit{};
      },
      values...);
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

}  // namespace

Expected<Unit, Error> put_account_data(store::StoreTransaction& tx, std::string_view type,
                                       std::string_view event_json) {
  const auto type_hash = tx.row_key(type);
  const auto sealed = tx.cipher().seal({"account_data", type_hash}, event_json);
  // The conflict clause makes a second put of the same type replace the event, so the table keeps
  // one row per type and `read_sealed` finds at most one.
  return sql::execute(tx.connection(),
                      "INSERT INTO account_data (type_hash, event) VALUES (?1, ?2) "
                      "ON CONFLICT (type_hash) DO UPDATE SET event = excluded.event",
                      sql::Blob{type_hash}, sql::Blob{sealed});
}

Expected<std::optional<std::string>, Error> get_account_data(store::StoreTransaction& tx,
                                                             std::string_view type) {
  const auto type_hash = tx.row_key(type);
  return read_sealed(tx, "SELECT event FROM account_data WHERE type_hash = ?1",
                     {"account_data", type_hash}, sql::Blob{type_hash});
}

Expected<Unit, Error> put_room_account_data(store::StoreTransaction& tx, std::string_view room_id,
                                            std::string_view type, std::string_view event_json) {
  const auto room_hash = tx.row_key(room_id);
  const auto type_hash = tx.row_key(type);
  // Both keys go into the context in the order room, type; `get_room_account_data` has to list
  // them the same way.
  const auto sealed = tx.cipher().seal({"room_account_data", room_hash, type_hash}, event_json);
  return sql::execute(tx.connection(),
                      "INSERT INTO room_account_data (room_hash, type_hash, event) "
                      "VALUES (?1, ?2, ?3) ON CONFLICT (room_hash, type_hash) "
                      "DO UPDATE SET event = excluded.event",
                      sql::Blob{room_hash}, sql::Blob{type_hash}, sql::Blob{sealed});
}

Expected<std::optional<std::string>, Error> get_room_account_data(store::StoreTransaction& tx,
                                                                  std::string_view room_id,
                                                                  std::string_view type) {
  const auto room_hash = tx.row_key(room_id);
  const auto type_hash = tx.row_key(type);
  return read_sealed(
      tx, "SELECT event FROM room_account_data WHERE room_hash = ?1 AND type_hash = ?2",
      {"room_account_data", room_hash, type_hash}, sql::Blob{room_hash}, sql::Blob{type_hash});
}

}  // namespace halvorsine::sdk::rooms
