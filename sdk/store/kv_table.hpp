#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/schema_migrations.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/store_cipher.hpp"

namespace halvorsine::sdk::store {

// The store's own tables: `store_meta` (how the store is protected) and `kv`, a general table
// of sealed values under (namespace, key). Values are bytes; the namespace and key are kept in
// clear so that rows can be found, and each value is sealed with its table, namespace and key
// as associated data.
const ModuleMigrations& store_module_migrations();

Expected<std::optional<std::string>, Error> kv_get(SqliteConnection& connection,
                                                   const StoreCipher& cipher,
                                                   std::string_view space, std::string_view key);

Expected<Unit, Error> kv_put(SqliteConnection& connection, const StoreCipher& cipher,
                             std::string_view space, std::string_view key, std::string_view value);

Expected<Unit, Error> kv_remove(SqliteConnection& connection, std::string_view space,
                                std::string_view key);

}  // namespace halvorsine::sdk::store
