/*
 * Stores state events in two tables of the same shape, one for the full state and one for the
 * stripped state. A row is found by the row keys of its room id, event type and state key, while
 * the readable state key and the event JSON are sealed together in its value. put_state_event
 * seals and writes; get_state_event and state_events_of_type select rows and unseal them through
 * open_entry. Both sides must give the cipher the same table name and row keys in the same order.
 */
#include "sdk/rooms/room_state_table.hpp"

#include <algorithm>

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

// Names the table for the cipher's context only. The SQL statements below spell out their table
// themselves, so a change of name has to be made in both places.
std::string_view table_of(StateSet set) {
  return set == StateSet::full ? "room_state" : "stripped_state";
}

// The row keys of one state event's place.
struct StateRow {
  std::string room;
  std::string type;
  std::string state_key;
};

StateRow state_row(store::StoreTransaction& tx, std::string_view room_id, std::string_view type,
                   std::string_view state_key) {
  return {tx.row_key(room_id), tx.row_key(type), tx.row_key(state_key)};
}

// The sealed value holds the state key (to be read back when listing a type) and the event.
Expected<StateEntry, Error> open_entry(store::StoreTransaction& tx, StateSet set,
                                       const StateRow& row, std::string_view type,
                                       std::string_view sealed) {
  // Mirrors seal_fields in put_state_event: the same four context parts, then two fields, the
  // state key first and the event second.
  auto fields =
      tx.cipher().open_fields({table_of(set), row.room, row.type, row.state_key}, sealed, 2);
  if (!fields)
    return unexpected(std::move(fields.error()));
  // The event type is not in the sealed value, so it is copied from what the caller asked for.
  return StateEntry{std::string(type), std::move((*fields)[0]), std::move((*fields)[1])};
}

}  // namespace

// A place holds one event: a second member event for the same user in the same room and set
// replaces the first. The other set is not touched, so a room can have different events for one
// place in the two sets.
Expected<Unit, Error> put_state_event(store::StoreTransaction& tx, StateSet set,
                                      std::string_view room_id, std::string_view type,
                                      std::string_view state_key, std::string_view event_json) {
  const auto row = state_row(tx, room_id, type, state_key);
  const auto sealed = tx.cipher().seal_fields({table_of(set), row.room, row.type, row.state_key},
                                              {state_key, event_json});
  const char* sql =
      set == StateSet::full
          ? "INSERT INTO room_state (room_hash, type_hash, state_key_hash, event) "
            "VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (room_hash, type_hash, state_key_hash) "
            "DO UPDATE SET event = excluded.event"
          : "INSERT INTO stripped_state (room_hash, type_hash, state_key_hash, event) "
            "VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (room_hash, type_hash, state_key_hash) "
            "DO UPDATE SET event = excluded.event";
  return sql::execute(tx.connection(), sql, sql::Blob{row.room}, sql::Blob{row.type},
                      sql::Blob{row.state_key}, sql::Blob{sealed});
}

// Empties one set for the room and leaves the other as it is. Clearing a room that has no rows
// deletes nothing.
Expected<Unit, Error> clear_state(store::StoreTransaction& tx, StateSet set,
                                  std::string_view room_id) {
  const char* sql = set == StateSet::full ? "DELETE FROM room_state WHERE room_hash = ?1"
                                          : "DELETE FROM stripped_state WHERE room_hash = ?1";
  return sql::execute(tx.connection(), sql, sql::Blob{tx.row_key(room_id)});
}

Expected<std::optional<std::string>, Error> get_state_event(store::StoreTransaction& tx,
                                                            StateSet set, std::string_view room_id,
                                                            std::string_view type,
                                                            std::string_view state_key) {
  const char* sql = set == StateSet::full
                        ? "SELECT event FROM room_state WHERE room_hash = ?1 AND type_hash = ?2 "
                          "AND state_key_hash = ?3"
                        : "SELECT event FROM stripped_state WHERE room_hash = ?1 AND "
                          "type_hash = ?2 AND state_key_hash = ?3";
  // Computed once and used twice, to find the row and to open its value.
  const auto row = state_row(tx, room_id, type, state_key);
  std::optional<std::string> found;
  auto read = sql::for_each_row(
      tx.connection(), sql,
      [&](store::SqliteStatement& statement) -> Expected<Unit, Error> {
        auto entry = open_entry(tx, set, row, type, statement.column_blob(0));
        if (!entry)
          return unexpected(std::move(entry.error()));
        // At most one row can match, because the upsert's conflict clause needs these three
        // columns to be unique together. With no match `found` stays empty, which is not an error.
        found = std::move(entry->event_json);
        return Unit{};
      },
      sql::Blob{row.room}, sql::Blob{row.type}, sql::Blob{row.state_key});
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

// Gives an empty list when the room has no event of this type. The state key order is something
// callers build on: the members of a room and the heroes of an invite are taken in it.
Expected<std::vector<StateEntry>, Error> state_events_of_type(store::StoreTransaction& tx,
                                                              StateSet set,
                                                              std::string_view room_id,
                                                              std::string_view type) {
  const char* sql = set == StateSet::full
                        ? "SELECT state_key_hash, event FROM room_state WHERE room_hash = ?1 AND "
                          "type_hash = ?2"
                        : "SELECT state_key_hash, event FROM stripped_state WHERE room_hash = ?1 "
                          "AND type_hash = ?2";
  // The state key part stays empty for now, as the query asks for every state key of the type.
  StateRow row{tx.row_key(room_id), tx.row_key(type), {}};
  std::vector<StateEntry> entries;
  auto read = sql::for_each_row(
      tx.connection(), sql,
      [&](store::SqliteStatement& statement) -> Expected<Unit, Error> {
        // Has to be set before open_entry, since each value was sealed with its own state key's
        // row key. The room and type parts stay the same for all rows.
        row.state_key = statement.column_blob(0);
        auto entry = open_entry(tx, set, row, type, statement.column_blob(1));
        // One entry that cannot be opened fails the whole list; it is not skipped.
        if (!entry)
          return unexpected(std::move(entry.error()));
        entries.push_back(std::move(*entry));
        return Unit{};
      },
      sql::Blob{row.room}, sql::Blob{row.type});
  if (!read)
    return unexpected(std::move(read.error()));
  // Row keys order nothing: the entries are put in state key order here.
  std::sort(entries.begin(), entries.end(),
            [](const StateEntry& a, const StateEntry& b) { return a.state_key < b.state_key; });
  return entries;
}

}  // namespace halvorsine::sdk::rooms
