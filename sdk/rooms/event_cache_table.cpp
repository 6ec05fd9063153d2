/*
 * Keeps each room's timeline of events and gaps in one table, ordered by position. Inserting seals
 * the event id and payload together under a context of table name, room key and event key;
 * `read_items` rebuilds that context from the row to open them. Replacing an event seals both
 * fields anew under the same context and leaves its position alone. Both paging functions go
 * through `read_items`, and callers choose the positions, for which `newest_position` gives the
 * current end.
 */
#include "sdk/rooms/event_cache_table.hpp"

#include <algorithm>
#include <limits>

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

// These numbers are stored in the `kind` column, so changing them would make existing rows read as
// the wrong kind.
constexpr std::int64_t kEventKind = 0;
constexpr std::int64_t kGapKind = 1;

// Part of every seal context here, so rows already written depend on this text as well.
constexpr std::string_view kTable = "room_timeline";

// The event id's row key; none for a gap, which has no event id.
std::optional<std::string> event_hash(store::StoreTransaction& tx, const TimelineItem& item) {
  if (item.is_gap())
    return std::nullopt;
  return tx.row_key(item.event_id);
}

// Caps the count at 2147483647 before it becomes a LIMIT. A plain cast of the largest `size_t`
// would give -1 on 64-bit systems, and SQLite takes a negative LIMIT as no limit.
std::int64_t bounded_count(std::size_t count) {
  return static_cast<std::int64_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Expects a query that selects position, kind, event_hash and payload in this order, and takes
// room, position and count as ?1 to ?3. One row that can't be opened fails the whole read, so
// callers never get a list with silent holes.
Expected<std::vector<TimelineItem>, Error> read_items(store::StoreTransaction& tx,
                                                      const char* fixed_sql,
                                                      std::string_view room_id,
                                                      std::int64_t position, std::size_t count) {
  const auto room_hash = tx.row_key(room_id);
  std::vector<TimelineItem> items;
  auto read = sql::for_each_row(
      tx.connection(), fixed_sql,
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        TimelineItem item;
        item.position = row.column_int(0);
        item.kind =
            row.column_int(1) == kGapKind ? TimelineItem::Kind::gap : TimelineItem::Kind::event;
        // Gaps share the empty event context of their room.
        const auto event = row.column_is_null(2) ? std::string() : row.column_blob(2);
        auto fields = tx.cipher().open_fields({kTable, room_hash, event}, row.column_blob(3), 2);
        if (!fields)
          return unexpected(std::move(fields.error()));
        item.event_id = std::move((*fields)[0]);
        item.payload = std::move((*fields)[1]);
        items.push_back(std::move(item));
        return Unit{};
      },
      sql::Blob{room_hash}, position, bounded_count(count));
  if (!read)
    return unexpected(std::move(read.error()));
  // The query has to sort descending for LIMIT to keep the items nearest the end. With positions 1
  // to 5, two items before 5 arrive as 4, 3 and are returned as 3, 4.
  std::reverse(items.begin(), items.end());  // read newest first
  return items;
}

}  // namespace

Expected<bool, Error> has_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                       std::string_view event_id) {
  bool found = false;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT 1 FROM room_timeline WHERE room_hash = ?1 AND event_hash = ?2",
      [&](store::SqliteStatement&) -> Expected<Unit, Error> {
        found = true;
        return Unit{};
      },
      sql::Blob{tx.row_key(room_id)}, sql::Blob{tx.row_key(event_id)});
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

Expected<bool, Error> replace_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                           std::string_view event_id, std::string_view payload) {
  auto cached = has_cached_event(tx, room_id, event_id);
  // Passes on either the error or the false. The check is needed because an UPDATE that matches no
  // row succeeds as well and would look like a replacement.
  if (!cached || !*cached)
    return cached;
  const auto room_hash = tx.row_key(room_id);
  const auto event = tx.row_key(event_id);
  // The event id is sealed in the same value as the payload, so it has to be written again along
  // with the new JSON.
  const auto sealed = tx.cipher().seal_fields({kTable, room_hash, event}, {event_id, payload});
  auto written = sql::execute(tx.connection(),
                              "UPDATE room_timeline SET payload = ?3 "
                              "WHERE room_hash = ?1 AND event_hash = ?2",
                              sql::Blob{room_hash}, sql::Blob{event}, sql::Blob{sealed});
  if (!written)
    return unexpected(std::move(written.error()));
  return true;
}

Expected<std::optional<std::int64_t>, Error> newest_position(store::StoreTransaction& tx,
                                                             std::string_view room_id) {
  // Stays empty when the query finds no row, which keeps a room without items apart from one whose
  // newest position is 0.
  std::optional<std::int64_t> newest;
  auto read = sql::for_each_row(
      tx.connection(),
      "SELECT position FROM room_timeline WHERE room_hash = ?1 ORDER BY position DESC LIMIT 1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        newest = row.column_int(0);
        return Unit{};
      },
      sql::Blob{tx.row_key(room_id)});
  if (!read)
    return unexpected(std::move(read.error()));
  return newest;
}

// A plain INSERT without a conflict clause: it never replaces a row, so the caller has to pick a
// free position and can use `has_cached_event` to avoid adding an event twice.
Expected<Unit, Error> insert_timeline_item(store::StoreTransaction& tx, std::string_view room_id,
                                           const TimelineItem& item) {
  const auto room_hash = tx.row_key(room_id);
  const auto event = event_hash(tx, item);
  // A gap is sealed with an empty event key and an empty event id, matching the empty context
  // `read_items` uses when the column is null.
  const auto sealed = tx.cipher().seal_fields({kTable, room_hash, event.value_or(std::string())},
                                              {item.is_gap() ? "" : item.event_id, item.payload});
  std::optional<sql::Blob> event_blob;
  if (event)
    event_blob = sql::Blob{*event};
  return sql::execute(tx.connection(),
                      "INSERT INTO room_timeline (room_hash, position, kind, event_hash, payload) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)",
                      sql::Blob{room_hash}, item.position, item.is_gap() ? kGapKind : kEventKind,
                      event_blob, sql::Blob{sealed});
}

Expected<Unit, Error> remove_gap(store::StoreTransaction& tx, std::string_view room_id,
                                 std::int64_t position) {
  // The kind condition keeps an event at that position from being deleted. Finding no gap there is
  // a success too.
  return sql::execute(tx.connection(),
                      "DELETE FROM room_timeline WHERE room_hash = ?1 AND position = ?2 "
                      "AND kind = ?3",
                      sql::Blob{tx.row_key(room_id)}, position, kGapKind);
}

Expected<std::size_t, Error> cached_item_count(store::StoreTransaction& tx,
                                               std::string_view room_id) {
  std::size_t count = 0;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT count(*) FROM room_timeline WHERE room_hash = ?1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        // `count(*)` gives one row even for an unknown room, so such a room counts 0.
        count = static_cast<std::size_t>(row.column_int(0));
        return Unit{};
      },
      sql::Blob{tx.row_key(room_id)});
  if (!read)
    return unexpected(std::move(read.error()));
  return count;
}

Expected<std::vector<TimelineItem>, Error> newest_items(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::size_t count) {
  // The largest position as an inclusive bound lets every item of the room through, so this query
  // can share the parameters of `items_before`.
  return read_items(tx,
                    "SELECT position, kind, event_hash, payload FROM room_timeline "
                    "WHERE room_hash = ?1 AND position <= ?2 ORDER BY position DESC LIMIT ?3",
                    room_id, std::numeric_limits<std::int64_t>::max(), count);
}

Expected<std::vector<TimelineItem>, Error> items_before(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::int64_t position, std::size_t count) {
  return read_items(tx,
                    "SELECT position, kind, event_hash, payload FROM room_timeline "
                    "WHERE room_hash = ?1 AND position < ?2 ORDER BY position DESC LIMIT ?3",
                    room_id, position, count);
}

}  // namespace halvorsine::sdk::rooms
