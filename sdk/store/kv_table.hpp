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
// of sealed values under (namespace, key). Values are bytes. The namespace, a name the program
// chose, is kept in clear; the key is kept as its row key (it may be an identifier). Each value
// is sealed with its table, namespace and key as associated data.
const ModuleMigrations& store_module_migrations();

// Moves the `kv` rows of the older layout (keys in clear) into the current table.
Expected<Unit, Error> move_older_kv_rows(SqliteConnection& connection, const StoreCipher& cipher);

Expected<std::optional<std::string>, Error> kv_get(SqliteConnection& connection,
                                                   const StoreCipher& cipher,
                                                   std::string_view space, std::string_view key);

Expected<Unit, Error> kv_put(SqliteConnection& connection, const StoreCipher& cipher,
                             std::string_view space, std::string_view key, std::string_view value);

Expected<Unit, Error> kv_remove(SqliteConnection& connection, const StoreCipher& cipher,
                                std::string_view space, std::string_view key);

}  // namespace halvorsine::sdk::store
