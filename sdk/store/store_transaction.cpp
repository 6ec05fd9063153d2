/*
 * Serves key-value access and row keys inside one transaction, passing its connection and cipher
 * on to the `kv_` functions. Only `row_key` adds state of its own, the map of keys already
 * computed.
 */
#include "sdk/store/store_transaction.hpp"

#include "sdk/store/kv_table.hpp"

namespace halvorsine::sdk::store {

Expected<std::optional<std::string>, Error> StoreTransaction::get(std::string_view space,
                                                                  std::string_view key) {
  return kv_get(connection_, cipher_, space, key);
}

Expected<Unit, Error> StoreTransaction::put(std::string_view space, std::string_view key,
                                            std::string_view value) {
  return kv_put(connection_, cipher_, space, key, value);
}

std::string StoreTransaction::row_key(std::string_view identifier) {
  constexpr std::size_t kRemembered = 4096;  // bounds a transaction over a whole initial sync
  if (const auto found = row_keys_.find(identifier); found != row_keys_.end())
    return found->second;
  // A full map is dropped as a whole and filled again. Keys are returned as copies, so those
  // already handed out stay valid.
  if (row_keys_.size() >= kRemembered)
    row_keys_.clear();
  return row_keys_.emplace(std::string(identifier), cipher_.row_key({identifier})).first->second;
}

Expected<Unit, Error> StoreTransaction::remove(std::string_view space, std::string_view key) {
  return kv_remove(connection_, cipher_, space, key);
}

}  // namespace halvorsine::sdk::store
