#include "sdk/rooms/room_counts.hpp"

#include <nlohmann/json.hpp>

#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

using nlohmann::json;

constexpr std::string_view kCountsTable = "room_counts";
constexpr std::string_view kUserKey = "user";

std::string counts_json(std::string_view room_id, const RoomCounts& counts) {
  json row = {{"room_id", room_id},
              {"unread",
               {counts.unread.messages, counts.unread.notifications, counts.unread.mentions,
                counts.unread.has_read_receipt}}};
  if (counts.scanned)
    row["scan"] = {counts.scan_notifications, counts.scan_mentions, counts.boundary_found};
  if (counts.recent_activity)
    row["recent_activity"] = *counts.recent_activity;
  if (counts.scanned_activity)
    row["scanned_activity"] = *counts.scanned_activity;
  return row.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::uint64_t> count_at(const json& array, std::size_t index) {
  return array.is_array() && array.size() > index ? non_negative_integer(array[index])
                                                  : std::nullopt;
}

bool flag_at(const json& array, std::size_t index) {
  return array.is_array() && array.size() > index && array[index] == true;
}

std::optional<std::uint64_t> optional_count(const json& row, const char* key) {
  const auto found = row.find(key);
  return found == row.end() ? std::nullopt : non_negative_integer(*found);
}

// A row this program wrote; one of another shape reads as missing, so the room is counted anew.
std::optional<std::pair<std::string, RoomCounts>> parse_counts(std::string_view text) {
  const auto row = json::parse(text, nullptr, false);
  if (!row.is_object() || !row.contains("room_id") || !row["room_id"].is_string())
    return std::nullopt;
  const auto unread = row.find("unread");
  if (unread == row.end() || !count_at(*unread, 2))
    return std::nullopt;
  RoomCounts counts;
  counts.unread.messages = *count_at(*unread, 0);
  counts.unread.notifications = count_at(*unread, 1).value_or(0);
  counts.unread.mentions = *count_at(*unread, 2);
  counts.unread.has_read_receipt = flag_at(*unread, 3);
  if (const auto scan = row.find("scan"); scan != row.end() && count_at(*scan, 1)) {
    counts.scanned = true;
    counts.scan_notifications = count_at(*scan, 0).value_or(0);
    counts.scan_mentions = *count_at(*scan, 1);
    counts.boundary_found = flag_at(*scan, 2);
  }
  counts.recent_activity = optional_count(row, "recent_activity");
  counts.scanned_activity = optional_count(row, "scanned_activity");
  return std::pair{row["room_id"].get<std::string>(), counts};
}

}  // namespace

Expected<Unit, Error> put_room_counts(store::StoreTransaction& tx, std::string_view room_id,
                                      const RoomCounts& counts) {
  const auto room_hash = tx.row_key(room_id);
  const auto sealed = tx.cipher().seal({kCountsTable, room_hash}, counts_json(room_id, counts));
  return sql::execute(tx.connection(),
                      "INSERT INTO room_counts (room_hash, counts) VALUES (?1, ?2) "
                      "ON CONFLICT (room_hash) DO UPDATE SET counts = excluded.counts",
                      sql::Blob{room_hash}, sql::Blob{sealed});
}

Expected<RoomCountsByRoom, Error> all_room_counts(store::StoreTransaction& tx) {
  RoomCountsByRoom by_room;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT room_hash, counts FROM room_counts",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto opened = tx.cipher().open({kCountsTable, row.column_blob(0)}, row.column_blob(1));
        if (!opened)
          return unexpected(std::move(opened.error()));
        if (auto parsed = parse_counts(*opened))
          by_room.insert_or_assign(std::move(parsed->first), parsed->second);
        return Unit{};
      });
  if (!read)
    return unexpected(std::move(read.error()));
  return by_room;
}

Expected<std::optional<std::string>, Error> counted_user(store::StoreTransaction& tx) {
  return tx.get(kCountsTable, kUserKey);
}

Expected<Unit, Error> set_counted_user(store::StoreTransaction& tx, std::string_view user_id) {
  return tx.put(kCountsTable, kUserKey, user_id);
}

}  // namespace halvorsine::sdk::rooms
