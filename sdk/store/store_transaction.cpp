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

Expected<Unit, Error> StoreTransaction::remove(std::string_view space, std::string_view key) {
  return kv_remove(connection_, cipher_, space, key);
}

}  // namespace halvorsine::sdk::store
