#include "sdk/rooms/room_record.hpp"

#include <nlohmann/json.hpp>

#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

std::optional<std::uint64_t> optional_count(const store::SqliteStatement& row, int column) {
  const auto value = sql::optional_int(row, column);
  if (!value || *value < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

std::string details_json(const RoomRecord& record) {
  nlohmann::json details = nlohmann::json::object();
  details["heroes"] = record.heroes;
  if (record.latest_event_id)
    details["latest_event_id"] = *record.latest_event_id;
  auto threads = nlohmann::json::object();
  for (const auto& [thread, counts] : record.thread_unread)
    threads[thread] = {counts.notification_count, counts.highlight_count};
  details["thread_unread"] = std::move(threads);
  return details.dump();
}

// Details the program wrote itself; anything unexpected in them reads as absent.
void read_details(std::string_view text, RoomRecord& record) {
  const auto details = nlohmann::json::parse(text, nullptr, false);
  if (!details.is_object())
    return;
  if (const auto heroes = details.find("heroes"); heroes != details.end() && heroes->is_array()) {
    for (const auto& hero : *heroes) {
      if (hero.is_string())
        record.heroes.push_back(hero.get<std::string>());
    }
  }
  if (const auto id = details.find("latest_event_id"); id != details.end() && id->is_string())
    record.latest_event_id = id->get<std::string>();
  if (const auto threads = details.find("thread_unread");
      threads != details.end() && threads->is_object()) {
    for (const auto& [thread, counts] : threads->items()) {
      if (!counts.is_array() || counts.size() != 2)
        continue;
      const auto notifications = non_negative_integer(counts[0]);
      const auto highlights = non_negative_integer(counts[1]);
      if (notifications && highlights)
        record.thread_unread[thread] = {*notifications, *highlights};
    }
  }
}

}  // namespace

Expected<std::optional<RoomRecord>, Error> get_room_record(store::StoreTransaction& tx,
                                                           std::string_view room_id) {
  std::optional<RoomRecord> found;
  auto read = sql::for_each_row(
      tx.connection(),
      "SELECT membership, joined_member_count, invited_member_count, notification_count, "
      "highlight_count, latest_event_ts, details FROM rooms WHERE room_id = ?1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        RoomRecord record;
        record.room_id = std::string(room_id);
        record.membership = parse_membership(row.column_text(0)).value_or(Membership::leave);
        record.joined_member_count = optional_count(row, 1);
        record.invited_member_count = optional_count(row, 2);
        record.unread = {optional_count(row, 3).value_or(0), optional_count(row, 4).value_or(0)};
        record.latest_event_ts = optional_count(row, 5);
        if (!row.column_is_null(6)) {
          auto details = tx.cipher().open({"rooms", room_id}, row.column_blob(6));
          if (!details)
            return unexpected(std::move(details.error()));
          read_details(*details, record);
        }
        found = std::move(record);
        return Unit{};
      },
      room_id);
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

Expected<Unit, Error> put_room_record(store::StoreTransaction& tx, const RoomRecord& record) {
  const auto sealed = tx.cipher().seal({"rooms", record.room_id}, details_json(record));
  return sql::execute(
      tx.connection(),
      "INSERT INTO rooms (room_id, membership, joined_member_count, invited_member_count, "
      "notification_count, highlight_count, latest_event_ts, details) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (room_id) DO UPDATE SET "
      "membership = excluded.membership, joined_member_count = excluded.joined_member_count, "
      "invited_member_count = excluded.invited_member_count, "
      "notification_count = excluded.notification_count, "
      "highlight_count = excluded.highlight_count, latest_event_ts = excluded.latest_event_ts, "
      "details = excluded.details",
      record.room_id, membership_name(record.membership), record.joined_member_count,
      record.invited_member_count, record.unread.notification_count, record.unread.highlight_count,
      record.latest_event_ts, sql::Blob{sealed});
}

Expected<std::vector<std::string>, Error> room_ids(store::StoreTransaction& tx) {
  std::vector<std::string> ids;
  auto read = sql::for_each_row(tx.connection(), "SELECT room_id FROM rooms ORDER BY room_id",
                                [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
                                  ids.push_back(row.column_text(0));
                                  return Unit{};
                                });
  if (!read)
    return unexpected(std::move(read.error()));
  return ids;
}

}  // namespace halvorsine::sdk::rooms
