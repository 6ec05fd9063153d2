#include "sdk/rooms/event_cache_table.hpp"

#include <algorithm>
#include <limits>

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

constexpr std::int64_t kEventKind = 0;
constexpr std::int64_t kGapKind = 1;

// Gaps have no event id; they share one context per room.
std::string_view context_id(const TimelineItem& item) {
  return item.is_gap() ? std::string_view() : std::string_view(item.event_id);
}

std::int64_t bounded_count(std::size_t count) {
  return static_cast<std::int64_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

Expected<std::vector<TimelineItem>, Error> read_items(store::StoreTransaction& tx,
                                                      const char* fixed_sql,
                                                      std::string_view room_id,
                                                      std::int64_t position, std::size_t count) {
  std::vector<TimelineItem> items;
  auto read = sql::for_each_row(
      tx.connection(), fixed_sql,
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        TimelineItem item;
        item.position = row.column_int(0);
        item.kind =
            row.column_int(1) == kGapKind ? TimelineItem::Kind::gap : TimelineItem::Kind::event;
        if (!row.column_is_null(2))
          item.event_id = row.column_text(2);
        auto opened =
            tx.cipher().open({"room_timeline", room_id, context_id(item)}, row.column_blob(3));
        if (!opened)
          return unexpected(std::move(opened.error()));
        item.payload = std::move(*opened);
        items.push_back(std::move(item));
        return Unit{};
      },
      room_id, position, bounded_count(count));
  if (!read)
    return unexpected(std::move(read.error()));
  std::reverse(items.begin(), items.end());  // read newest first
  return items;
}

}  // namespace

Expected<bool, Error> has_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                       std::string_view event_id) {
  bool found = false;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT 1 FROM room_timeline WHERE room_id = ?1 AND event_id = ?2",
      [&](store::SqliteStatement&) -> Expected<Unit, Error> {
        found = true;
        return Unit{};
      },
      room_id, event_id);
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

Expected<bool, Error> replace_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                           std::string_view event_id, std::string_view payload) {
  auto cached = has_cached_event(tx, room_id, event_id);
  if (!cached || !*cached)
    return cached;
  const auto sealed = tx.cipher().seal({"room_timeline", room_id, event_id}, payload);
  auto written = sql::execute(tx.connection(),
                              "UPDATE room_timeline SET payload = ?3 "
                              "WHERE room_id = ?1 AND event_id = ?2",
                              room_id, event_id, sql::Blob{sealed});
  if (!written)
    return unexpected(std::move(written.error()));
  return true;
}

Expected<std::optional<std::int64_t>, Error> newest_position(store::StoreTransaction& tx,
                                                             std::string_view room_id) {
  std::optional<std::int64_t> newest;
  auto read = sql::for_each_row(
      tx.connection(),
      "SELECT position FROM room_timeline WHERE room_id = ?1 ORDER BY position DESC LIMIT 1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        newest = row.column_int(0);
        return Unit{};
      },
      room_id);
  if (!read)
    return unexpected(std::move(read.error()));
  return newest;
}

Expected<Unit, Error> insert_timeline_item(store::StoreTransaction& tx, std::string_view room_id,
                                           const TimelineItem& item) {
  const auto sealed = tx.cipher().seal({"room_timeline", room_id, context_id(item)}, item.payload);
  std::optional<std::string_view> event_id;
  if (!item.is_gap())
    event_id = item.event_id;
  return sql::execute(tx.connection(),
                      "INSERT INTO room_timeline (room_id, position, kind, event_id, payload) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)",
                      room_id, item.position, item.is_gap() ? kGapKind : kEventKind, event_id,
                      sql::Blob{sealed});
}

Expected<std::vector<TimelineItem>, Error> newest_items(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::size_t count) {
  return read_items(tx,
                    "SELECT position, kind, event_id, payload FROM room_timeline "
                    "WHERE room_id = ?1 AND position <= ?2 ORDER BY position DESC LIMIT ?3",
                    room_id, std::numeric_limits<std::int64_t>::max(), count);
}

Expected<std::vector<TimelineItem>, Error> items_before(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::int64_t position, std::size_t count) {
  return read_items(tx,
                    "SELECT position, kind, event_id, payload FROM room_timeline "
                    "WHERE room_id = ?1 AND position < ?2 ORDER BY position DESC LIMIT ?3",
                    room_id, position, count);
}

}  // namespace halvorsine::sdk::rooms
