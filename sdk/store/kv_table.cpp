#include "sdk/store/kv_table.hpp"

namespace halvorsine::sdk::store {

const ModuleMigrations& store_module_migrations() {
  static const ModuleMigrations migrations{
      "store",
      {
          {1,
           "CREATE TABLE store_meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) "
           "WITHOUT ROWID;"
           "CREATE TABLE kv (namespace TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
           "PRIMARY KEY (namespace, key)) WITHOUT ROWID;"},
      }};
  return migrations;
}

Expected<std::optional<std::string>, Error> kv_get(SqliteConnection& connection,
                                                   const StoreCipher& cipher,
                                                   std::string_view space, std::string_view key) {
  auto query = connection.prepare_cached("SELECT value FROM kv WHERE namespace = ?1 AND key = ?2");
  if (!query)
    return unexpected(std::move(query.error()));
  if (auto bound = query->bind_all(space, key); !bound) {
    return unexpected(std::move(bound.error()));
  }
  auto row = query->step();
  if (!row)
    return unexpected(std::move(row.error()));
  if (!*row)
    return std::optional<std::string>();
  auto value = cipher.open({"kv", space, key}, query->column_blob(0));
  if (!value)
    return unexpected(std::move(value.error()));
  return std::optional<std::string>(std::move(*value));
}

Expected<Unit, Error> kv_put(SqliteConnection& connection, const StoreCipher& cipher,
                             std::string_view space, std::string_view key, std::string_view value) {
  auto upsert = connection.prepare_cached(
      "INSERT INTO kv (namespace, key, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (namespace, key) DO UPDATE SET value = excluded.value");
  if (!upsert)
    return unexpected(std::move(upsert.error()));
  if (auto bound = upsert->bind_all(space, key); !bound)
    return bound;
  if (auto bound = upsert->bind_blob(3, cipher.seal({"kv", space, key}, value)); !bound) {
    return bound;
  }
  return upsert->run();
}

Expected<Unit, Error> kv_remove(SqliteConnection& connection, std::string_view space,
                                std::string_view key) {
  auto remove = connection.prepare_cached("DELETE FROM kv WHERE namespace = ?1 AND key = ?2");
  if (!remove)
    return unexpected(std::move(remove.error()));
  if (auto bound = remove->bind_all(space, key); !bound)
    return bound;
  return remove->run();
}

}  // namespace halvorsine::sdk::store
