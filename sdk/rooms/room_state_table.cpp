#include "sdk/rooms/room_state_table.hpp"

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

std::string_view table_of(StateSet set) {
  return set == StateSet::full ? "room_state" : "stripped_state";
}

}  // namespace

Expected<Unit, Error> put_state_event(store::StoreTransaction& tx, StateSet set,
                                      std::string_view room_id, std::string_view type,
                                      std::string_view state_key, std::string_view event_json) {
  const auto sealed = tx.cipher().seal({table_of(set), room_id, type, state_key}, event_json);
  const char* sql = set == StateSet::full
                        ? "INSERT INTO room_state (room_id, event_type, state_key, event) "
                          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (room_id, event_type, state_key) "
                          "DO UPDATE SET event = excluded.event"
                        : "INSERT INTO stripped_state (room_id, event_type, state_key, event) "
                          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (room_id, event_type, state_key) "
                          "DO UPDATE SET event = excluded.event";
  return sql::execute(tx.connection(), sql, room_id, type, state_key, sql::Blob{sealed});
}

Expected<Unit, Error> clear_state(store::StoreTransaction& tx, StateSet set,
                                  std::string_view room_id) {
  const char* sql = set == StateSet::full ? "DELETE FROM room_state WHERE room_id = ?1"
                                          : "DELETE FROM stripped_state WHERE room_id = ?1";
  return sql::execute(tx.connection(), sql, room_id);
}

Expected<std::optional<std::string>, Error> get_state_event(store::StoreTransaction& tx,
                                                            StateSet set, std::string_view room_id,
                                                            std::string_view type,
                                                            std::string_view state_key) {
  const char* sql = set == StateSet::full
                        ? "SELECT event FROM room_state WHERE room_id = ?1 AND event_type = ?2 "
                          "AND state_key = ?3"
                        : "SELECT event FROM stripped_state WHERE room_id = ?1 AND event_type = ?2 "
                          "AND state_key = ?3";
  std::optional<std::string> found;
  auto read = sql::for_each_row(
      tx.connection(), sql,
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto opened =
            tx.cipher().open({table_of(set), room_id, type, state_key}, row.column_blob(0));
        if (!opened)
          return unexpected(std::move(opened.error()));
        found = std::move(*opened);
        return Unit{};
      },
      room_id, type, state_key);
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

Expected<std::vector<StateEntry>, Error> state_events_of_type(store::StoreTransaction& tx,
                                                              StateSet set,
                                                              std::string_view room_id,
                                                              std::string_view type) {
  const char* sql = set == StateSet::full
                        ? "SELECT state_key, event FROM room_state WHERE room_id = ?1 AND "
                          "event_type = ?2 ORDER BY state_key"
                        : "SELECT state_key, event FROM stripped_state WHERE room_id = ?1 AND "
                          "event_type = ?2 ORDER BY state_key";
  std::vector<StateEntry> entries;
  auto read = sql::for_each_row(
      tx.connection(), sql,
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto state_key = row.column_text(0);
        auto opened =
            tx.cipher().open({table_of(set), room_id, type, state_key}, row.column_blob(1));
        if (!opened)
          return unexpected(std::move(opened.error()));
        entries.push_back({std::string(type), std::move(state_key), std::move(*opened)});
        return Unit{};
      },
      room_id, type);
  if (!read)
    return unexpected(std::move(read.error()));
  return entries;
}

}  // namespace halvorsine::sdk::rooms
