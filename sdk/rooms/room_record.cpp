/*
 * Keeps one sealed JSON object per room in the table `rooms` and turns it back into a RoomRecord.
 * A write goes from record_json through the transaction's cipher into an insert that replaces an
 * older row; a read goes through open_record, which unseals the row, to parse_record, which checks
 * its shape. Both directions hand the cipher the table name and the row key, and must stay in
 * step. The readable room id exists only inside the sealed value, so listing or ordering rooms
 * means opening every row.
 */
#include "sdk/rooms/room_record.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

// The whole record is one sealed JSON object: the room id, what the room is to the user and
// every count, so that the table holds nothing but the room's row key besides it.
std::string record_json(const RoomRecord& record) {
  // The keys written here are the ones parse_record looks for, so a renamed key would make stored
  // values read as absent.
  nlohmann::json json = nlohmann::json::object();
  json["room_id"] = record.room_id;
  json["membership"] = membership_name(record.membership);
  // An absent optional leaves its key out, so that it reads back as absent and not as zero.
  if (record.joined_member_count)
    json["joined_member_count"] = *record.joined_member_count;
  if (record.invited_member_count)
    json["invited_member_count"] = *record.invited_member_count;
  // A pair of counts is stored as an array, notifications first: 3 notifications with 1 highlight
  // become [3,1]. unread_counts reads them by position.
  json["unread"] = {record.unread.notification_count, record.unread.highlight_count};
  if (record.latest_event_ts)
    json["latest_event_ts"] = *record.latest_event_ts;
  json["heroes"] = record.heroes;
  if (record.latest_event_id)
    json["latest_event_id"] = *record.latest_event_id;
  auto threads = nlohmann::json::object();
  for (const auto& [thread, counts] : record.thread_unread)
    threads[thread] = {counts.notification_count, counts.highlight_count};
  json["thread_unread"] = std::move(threads);
  // Bytes that are not valid UTF-8 are replaced in the output; with the default handler dump would
  // throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing key and a value that non_negative_integer does not accept give the same result, no
// count.
std::optional<std::uint64_t> optional_count(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::nullopt : non_negative_integer(*found);
}

// Both counts or none: an array such as [3] gives nothing, not 3 notifications with a guessed
// highlight count.
std::optional<UnreadCounts> unread_counts(const nlohmann::json& counts) {
  if (!counts.is_array() || counts.size() != 2)
    return std::nullopt;
  const auto notifications = non_negative_integer(counts[0]);
  const auto highlights = non_negative_integer(counts[1]);
  if (!notifications || !highlights)
    return std::nullopt;
  return UnreadCounts{*notifications, *highlights};
}

// A record the program wrote itself: without a room id it is damaged; any other field that is
// not as expected reads as absent.
Expected<RoomRecord, Error> parse_record(std::string_view text) {
  // Text that does not parse becomes a discarded value, which is no object and so ends in the same
  // error as a missing room id.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  const auto room_id = json.is_object() ? json.find("room_id") : json.end();
  if (!json.is_object() || room_id == json.end() || !room_id->is_string())
    return unexpected(Error::local("a room record in the store is damaged"));
  RoomRecord record;
  record.room_id = room_id->get<std::string>();
  // A missing or unknown membership reads as `leave`. It is set explicitly because a new
  // RoomRecord starts as `join`, which would show a room with an unreadable membership as joined.
  const auto membership = json.find("membership");
  if (membership != json.end() && membership->is_string())
    record.membership =
        parse_membership(membership->get<std::string>()).value_or(Membership::leave);
  else
    record.membership = Membership::leave;
  record.joined_member_count = optional_count(json, "joined_member_count");
  record.invited_member_count = optional_count(json, "invited_member_count");
  // Unusable room counts fall back to zero, whereas a thread with unusable counts is left out of
  // the map further down.
  if (const auto unread = json.find("unread"); unread != json.end())
    record.unread = unread_counts(*unread).value_or(UnreadCounts{});
  record.latest_event_ts = optional_count(json, "latest_event_ts");
  if (const auto heroes = json.find("heroes"); heroes != json.end() && heroes->is_array()) {
    for (const auto& hero : *heroes) {
      if (hero.is_string())
        record.heroes.push_back(hero.get<std::string>());
    }
  }
  if (const auto id = json.find("latest_event_id"); id != json.end() && id->is_string())
    record.latest_event_id = id->get<std::string>();
  if (const auto threads = json.find("thread_unread");
      threads != json.end() && threads->is_object()) {
    for (const auto& [thread, counts] : threads->items()) {
      if (auto read = unread_counts(counts))
        record.thread_unread[thread] = *read;
    }
  }
  return record;
}

// Expects the row key in column 0 and the sealed record in column 1, the order in which both
// SELECT statements here name them.
Expected<RoomRecord, Error> open_record(store::StoreTransaction& tx,
                                        const store::SqliteStatement& row) {
  const auto room_hash = row.column_blob(0);
  auto opened = tx.cipher().open({"rooms", room_hash}, row.column_blob(1));
  if (!opened)
    return unexpected(std::move(opened.error()));
  return parse_record(*opened);
}

}  // namespace

Expected<std::optional<RoomRecord>, Error> get_room_record(store::StoreTransaction& tx,
                                                           std::string_view room_id) {
  // Stays empty when no row matches, since the callback then does not run. A room that is not
  // stored is thus told apart from a failed read or a damaged record, which are errors.
  std::optional<RoomRecord> found;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT room_hash, record FROM rooms WHERE room_hash = ?1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto record = open_record(tx, row);
        if (!record)
          return unexpected(std::move(record.error()));
        found = std::move(*record);
        return Unit{};
      },
      sql::Blob{tx.row_key(room_id)});
  if (!read)
    return unexpected(std::move(read.error()));
  return found;
}

Expected<Unit, Error> put_room_record(store::StoreTransaction& tx, const RoomRecord& record) {
  // The same row key goes into the cipher's context and into the `room_hash` column, from where
  // open_record takes it again to open the value.
  const auto room_hash = tx.row_key(record.room_id);
  const auto sealed = tx.cipher().seal({"rooms", room_hash}, record_json(record));
  // The whole record is replaced, with no merging of fields. To change one value, a caller has to
  // start from the full stored record, or the other values are lost.
  return sql::execute(tx.connection(),
                      "INSERT INTO rooms (room_hash, record) VALUES (?1, ?2) "
                      "ON CONFLICT (room_hash) DO UPDATE SET record = excluded.record",
                      sql::Blob{room_hash}, sql::Blob{sealed});
}

// One row that cannot be opened or parsed fails the whole list, so a caller does not get a list
// with rooms silently missing.
Expected<std::vector<RoomRecord>, Error> room_records(store::StoreTransaction& tx) {
  std::vector<RoomRecord> records;
  auto read = sql::for_each_row(tx.connection(), "SELECT room_hash, record FROM rooms",
                                [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
                                  auto record = open_record(tx, row);
                                  if (!record)
                                    return unexpected(std::move(record.error()));
                                  records.push_back(std::move(*record));
                                  return Unit{};
                                });
  if (!read)
    return unexpected(std::move(read.error()));
  // Sorted here because the room id is not a column that SQL could order by.
  std::sort(records.begin(), records.end(),
            [](const RoomRecord& a, const RoomRecord& b) { return a.room_id < b.room_id; });
  return records;
}

// Costs as much as room_records, since each id has to be unsealed with its record, and fails in
// the same cases.
Expected<std::vector<std::string>, Error> room_ids(store::StoreTransaction& tx) {
  auto records = room_records(tx);
  if (!records)
    return unexpected(std::move(records.error()));
  std::vector<std::string> ids;
  ids.reserve(records->size());
  for (auto& record : *records)
    ids.push_back(std::move(record.room_id));
  return ids;
}

}  // namespace halvorsine::sdk::rooms
