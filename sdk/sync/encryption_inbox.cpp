/*
 * Keeps the encryption-related parts of a sync response in the account's store until they are
 * collected. The `write_` functions work inside the caller's transaction and skip JSON of the
 * wrong shape, while the reading side takes the `AccountStore` itself. To-device events form a
 * queue that is read in id order and shortened only by a separate `remove_to_device_events`,
 * whereas `take_device_list_changes` reads and clears in one step. Events and user ids are sealed;
 * the algorithm names and counts of one-time keys are stored as they are.
 */
#include "sdk/sync/encryption_inbox.hpp"

#include <nlohmann/json.hpp>

#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/sql_rows.hpp"
#include "sdk/store/older_layout.hpp"

namespace halvorsine::sdk::sync {
namespace {

using nlohmann::json;
namespace sql = rooms::sql;

constexpr std::string_view kSyncSpace = "sync";
constexpr std::string_view kFallbackKeyTypes = "unused_fallback_key_types";

// Bytes that are not valid UTF-8 are replaced, since the default setting of `dump` would throw on
// them.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

constexpr std::string_view kDeviceListTable = "device_list_changes";

// The table is keyed by the row key of the user id, and the id itself is sealed beside the change
// so that the reader can get it back. On a conflict the newer change replaces the older, leaving
// one row for each user.
Expected<Unit, Error> write_device_list_change(store::StoreTransaction& tx,
                                               std::string_view user_id, std::string_view change) {
  const auto user_hash = tx.row_key(user_id);
  const auto sealed = tx.cipher().seal_fields({kDeviceListTable, user_hash}, {user_id, change});
  return sql::execute(tx.connection(),
                      "INSERT INTO device_list_changes (user_hash, change) VALUES (?1, ?2) "
                      "ON CONFLICT (user_hash) DO UPDATE SET change = excluded.change",
                      sql::Blob{user_hash}, sql::Blob{sealed});
}

// Answers whether at least one user was written; entries that are not strings are passed over.
Expected<bool, Error> write_device_list(store::StoreTransaction& tx, const json& users,
                                        std::string_view change) {
  bool any = false;
  if (!users.is_array())
    return any;
  for (const auto& user : users) {
    if (!user.is_string())
      continue;
    if (auto written = write_device_list_change(tx, user.get_ref<const std::string&>(), change);
        !written) {
      return unexpected(std::move(written.error()));
    }
    any = true;
  }
  return any;
}

}  // namespace

const store::ModuleMigrations& encryption_inbox_migrations() {
  // Step 2 only sets the old table aside, because SQL alone cannot compute the row keys or seal
  // the values.
  static const store::ModuleMigrations migrations{
      "sync",
      {
          {1,
           "CREATE TABLE to_device_events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
           "event BLOB NOT NULL);"
           "CREATE TABLE device_list_changes (user_id TEXT PRIMARY KEY NOT NULL, "
           "change TEXT NOT NULL) WITHOUT ROWID;"
           "CREATE TABLE one_time_key_counts (algorithm TEXT PRIMARY KEY NOT NULL, "
           "count INTEGER NOT NULL) WITHOUT ROWID;"},
          // User ids leave the clear: moved over by `move_older_device_list_changes`.
          {2,
           "ALTER TABLE device_list_changes RENAME TO device_list_changes_v1;"
           "CREATE TABLE device_list_changes (user_hash BLOB PRIMARY KEY NOT NULL, "
           "change BLOB NOT NULL) WITHOUT ROWID;"},
      }};
  return migrations;
}

// Sends the old rows through `write_device_list_change`, so moved and new rows have the same form.
// It has to run before new changes are stored, or the upsert would let an old row overwrite a
// newer one.
Expected<Unit, Error> move_older_device_list_changes(store::StoreTransaction& tx) {
  return store::move_rows_aside(
      tx.connection(), "device_list_changes_v1",
      "SELECT user_id, change FROM device_list_changes_v1", "DROP TABLE device_list_changes_v1",
      [&](store::SqliteStatement& row) {
        return write_device_list_change(tx, row.column_text(0), row.column_text(1));
      });
}

Expected<bool, Error> write_to_device_events(store::StoreTransaction& tx, const json& events) {
  bool any = false;
  if (!events.is_array())
    return any;
  // The order of the array becomes the order of the ids, on which reading and removal both rely.
  for (const auto& event : events) {
    if (!event.is_object() || !event.contains("type"))
      continue;
    // The context names the table alone, as the row's id does not exist until the insert.
    // `pending_to_device_events` opens the event with the same context.
    const auto sealed = tx.cipher().seal({"to_device_events"}, dump(event));
    auto written = sql::execute(tx.connection(), "INSERT INTO to_device_events (event) VALUES (?1)",
                                sql::Blob{sealed});
    if (!written)
      return unexpected(std::move(written.error()));
    any = true;
  }
  return any;
}

Expected<bool, Error> write_device_lists(store::StoreTransaction& tx, const json& device_lists) {
  if (!device_lists.is_object())
    return false;
  bool any = false;
  // The order matters for a user named in both lists: "left" is written second and replaces
  // "changed".
  for (const auto& [field, change] : {std::pair{"changed", "changed"}, std::pair{"left", "left"}}) {
    const auto users = device_lists.find(field);
    if (users == device_lists.end())
      continue;
    auto written = write_device_list(tx, *users, change);
    if (!written)
      return written;
    any = any || *written;
  }
  return any;
}

Expected<bool, Error> write_one_time_key_counts(store::StoreTransaction& tx, const json& counts) {
  // Input that is not an object leaves the kept counts alone, while an empty object clears them
  // and still answers true.
  if (!counts.is_object())
    return false;
  // The server sends the whole map each time: it replaces what was kept.
  if (auto cleared = sql::execute(tx.connection(), "DELETE FROM one_time_key_counts"); !cleared)
    return unexpected(std::move(cleared.error()));
  for (const auto& [algorithm, count] : counts.items()) {
    // The old rows are gone by now, so an algorithm whose count is turned down here ends up with
    // no row at all.
    const auto value = rooms::non_negative_integer(count);
    if (!value)
      continue;
    auto written = sql::execute(
        tx.connection(), "INSERT INTO one_time_key_counts (algorithm, count) VALUES (?1, ?2)",
        algorithm, *value);
    if (!written)
      return unexpected(std::move(written.error()));
  }
  return true;
}

Expected<bool, Error> write_unused_fallback_key_types(store::StoreTransaction& tx,
                                                      const json& types) {
  if (!types.is_array())
    return false;
  // An array without strings is stored as an empty list, replacing the earlier one.
  json kept = json::array();
  for (const auto& type : types) {
    if (type.is_string())
      kept.push_back(type);
  }
  if (auto written = tx.put(kSyncSpace, kFallbackKeyTypes, kept.dump()); !written)
    return unexpected(std::move(written.error()));
  return true;
}

// Leaves the events in place, so they come back on the next call until they are removed. One event
// that does not open fails the whole read. `limit` is capped at 1073741824 before the cast,
// because a huge value could turn negative and SQLite takes a negative LIMIT as no limit.
Expected<std::vector<ToDeviceEvent>, Error> pending_to_device_events(store::AccountStore& store,
                                                                     std::size_t limit) {
  std::vector<ToDeviceEvent> events;
  auto read = store.transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    return sql::for_each_row(
        tx.connection(), "SELECT id, event FROM to_device_events ORDER BY id LIMIT ?1",
        [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
          auto opened = tx.cipher().open({"to_device_events"}, row.column_blob(1));
          if (!opened)
            return unexpected(std::move(opened.error()));
          events.push_back({row.column_int(0), std::move(*opened)});
          return Unit{};
        },
        static_cast<std::int64_t>(std::min<std::size_t>(limit, 1u << 30)));
  });
  if (!read)
    return unexpected(std::move(read.error()));
  return events;
}

// Removes the events up to and including `last_id`: with 3, 4 and 5 waiting, passing 4 leaves 5.
// AUTOINCREMENT does not reuse ids, so events stored after the read have higher ones and are not
// caught.
Expected<Unit, Error> remove_to_device_events(store::AccountStore& store, std::int64_t last_id) {
  return store.transaction([&](store::StoreTransaction& tx) {
    return sql::execute(tx.connection(), "DELETE FROM to_device_events WHERE id <= ?1", last_id);
  });
}

Expected<std::map<std::string, DeviceListChange>, Error> take_device_list_changes(
    store::AccountStore& store) {
  std::map<std::string, DeviceListChange> changes;
  // Reading and deleting share one transaction, so no change can slip in between and be deleted
  // unread. A row that does not open returns before the delete.
  auto taken = store.transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    auto read = sql::for_each_row(
        tx.connection(), "SELECT user_hash, change FROM device_list_changes",
        [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
          auto fields = tx.cipher().open_fields({kDeviceListTable, row.column_blob(0)},
                                                row.column_blob(1), 2);
          if (!fields)
            return unexpected(std::move(fields.error()));
          // Field 0 is the user id and field 1 the change; a word other than "left" counts as
          // changed.
          changes[std::move((*fields)[0])] =
              (*fields)[1] == "left" ? DeviceListChange::left : DeviceListChange::changed;
          return Unit{};
        });
    if (!read)
      return read;
    return sql::execute(tx.connection(), "DELETE FROM device_list_changes");
  });
  if (!taken)
    return unexpected(std::move(taken.error()));
  return changes;
}

Expected<std::map<std::string, std::uint64_t>, Error> one_time_key_counts(
    store::AccountStore& store) {
  std::map<std::string, std::uint64_t> counts;
  auto read = store.transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    return sql::for_each_row(tx.connection(), "SELECT algorithm, count FROM one_time_key_counts",
                             [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
                               counts[row.column_text(0)] =
                                   static_cast<std::uint64_t>(row.column_int(1));
                               return Unit{};
                             });
  });
  if (!read)
    return unexpected(std::move(read.error()));
  return counts;
}

Expected<std::optional<std::vector<std::string>>, Error> unused_fallback_key_types(
    store::AccountStore& store) {
  auto text = store.get(kSyncSpace, kFallbackKeyTypes);
  if (!text)
    return unexpected(std::move(text.error()));
  // Nothing stored gives an empty optional, which callers can tell from a stored list that is
  // empty.
  if (!*text)
    return std::optional<std::vector<std::string>>();
  std::vector<std::string> types;
  // With exceptions turned off, unreadable text parses to a discarded value. That is not an array,
  // so the answer is an empty list and not an error.
  const auto parsed = json::parse(**text, nullptr, false);
  if (parsed.is_array()) {
    for (const auto& type : parsed) {
      if (type.is_string())
        types.push_back(type.get<std::string>());
    }
  }
  return std::optional<std::vector<std::string>>(std::move(types));
}

}  // namespace halvorsine::sdk::sync
