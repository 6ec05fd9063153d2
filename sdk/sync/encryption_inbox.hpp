#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/schema_migrations.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::sync {

// What sync received for the encryption layer, kept until that layer has taken it (module
// "sync" of the account store):
// - `to_device_events`: to-device events in arrival order, sealed;
// - `device_list_changes`: users whose devices changed ("changed") or who share no encrypted
//   room any more ("left"), the latest word per user, by the user id's row key, the user id
//   sealed;
// - `one_time_key_counts`: the server's count of this device's one-time keys per algorithm,
//   as of the latest response that carried them;
// - the unused fallback key types, in the key-value table.
const store::ModuleMigrations& encryption_inbox_migrations();

// Moves device-list changes kept in the older layout (user ids in clear) over, after migrating.
Expected<Unit, Error> move_older_device_list_changes(store::StoreTransaction& tx);

struct ToDeviceEvent {
  std::int64_t id = 0;  // arrival order
  std::string event_json;
};

enum class DeviceListChange { changed, left };

// Writing, inside the transaction of one sync response. `write_to_device_events` takes the
// `to_device.events` array; the others the response's fields of the same name. Items of an
// unexpected shape are skipped. Answers whether anything was written.
Expected<bool, Error> write_to_device_events(store::StoreTransaction& tx,
                                             const nlohmann::json& events);
Expected<bool, Error> write_device_lists(store::StoreTransaction& tx,
                                         const nlohmann::json& device_lists);
Expected<bool, Error> write_one_time_key_counts(store::StoreTransaction& tx,
                                                const nlohmann::json& counts);
Expected<bool, Error> write_unused_fallback_key_types(store::StoreTransaction& tx,
                                                      const nlohmann::json& types);

// Reading and taking, for the encryption layer (blocking).
Expected<std::vector<ToDeviceEvent>, Error> pending_to_device_events(store::AccountStore& store,
                                                                     std::size_t limit);
// Removes the events up to and including `last_id`, once they were handed on.
Expected<Unit, Error> remove_to_device_events(store::AccountStore& store, std::int64_t last_id);
// Answers the device-list changes and removes them, in one transaction.
Expected<std::map<std::string, DeviceListChange>, Error> take_device_list_changes(
    store::AccountStore& store);
Expected<std::map<std::string, std::uint64_t>, Error> one_time_key_counts(
    store::AccountStore& store);
Expected<std::optional<std::vector<std::string>>, Error> unused_fallback_key_types(
    store::AccountStore& store);

}  // namespace halvorsine::sdk::sync
