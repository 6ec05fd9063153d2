/*
 * Reads, writes and deletes the entries of the `kv` table and defines the schema of the store's
 * own tables. A row is found by its namespace in clear and a row key the cipher derives from the
 * key, while its value is sealed for the table name, namespace and clear key. Nothing here locks
 * or begins a transaction: the callers do that.
 */
#include "sdk/store/kv_table.hpp"

#include "sdk/store/older_layout.hpp"

namespace halvorsine::sdk::store {
namespace {

// Binds the namespace (a name the program chose) and the key's row key as parameters 1 and 2.
Expected<Unit, Error> bind_row(SqliteStatement& statement, const StoreCipher& cipher,
                               std::string_view space, std::string_view key) {
  if (auto bound = statement.bind_text(1, space); !bound)
    return bound;
  // A blob, to match the column type: SQLite never treats a text and a blob as equal. The same key
  // in two namespaces gives the same row key, and the namespace column keeps the rows apart.
  return statement.bind_blob(2, cipher.row_key({key}));
}

}  // namespace

// The opening code relies on these numbers: version 0 means a new store and 1 the layout with
// clear keys. A new store runs both steps, so it briefly has an empty kv_v1.
const ModuleMigrations& store_module_migrations() {
  static const ModuleMigrations migrations{
      "store",
      {
          {1,
           "CREATE TABLE store_meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) "
           "WITHOUT ROWID;"
           "CREATE TABLE kv (namespace TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
           "PRIMARY KEY (namespace, key)) WITHOUT ROWID;"},
          {2,
           "ALTER TABLE kv RENAME TO kv_v1;"
           "CREATE TABLE kv (namespace TEXT NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL, "
           "PRIMARY KEY (namespace, key)) WITHOUT ROWID;"},
      }};
  return migrations;
}

// Must run after step 2, which sets kv_v1 aside, and inside the opening's transaction. It is code
// and not an SQL step because the row keys need the cipher.
Expected<Unit, Error> move_older_kv_rows(SqliteConnection& connection, const StoreCipher& cipher) {
  // The values stay as they are: they were sealed for their namespace and key in clear, which
  // is still their sealing context.
  const auto move = [&](SqliteStatement& row) -> Expected<Unit, Error> {
    // A plain INSERT, so two older rows meeting in one place would be an error and not a silent
    // overwrite.
    auto insert =
        connection.prepare_cached("INSERT INTO kv (namespace, key, value) VALUES (?1, ?2, ?3)");
    if (!insert)
      return unexpected(std::move(insert.error()));
    if (auto bound = bind_row(*insert, cipher, row.column_text(0), row.column_text(1)); !bound)
      return bound;
    if (auto bound = insert->bind_blob(3, row.column_blob(2)); !bound)
      return bound;
    return insert->run();
  };
  return move_rows_aside(connection, "kv_v1", "SELECT namespace, key, value FROM kv_v1",
                         "DROP TABLE kv_v1", move);
}

// Keeps three outcomes apart: an error, nullopt for a missing entry, and the opened value, which
// may be empty.
Expected<std::optional<std::string>, Error> kv_get(SqliteConnection& connection,
                                                   const StoreCipher& cipher,
                                                   std::string_view space, std::string_view key) {
  auto query = connection.prepare_cached("SELECT value FROM kv WHERE namespace = ?1 AND key = ?2");
  if (!query)
    return unexpected(std::move(query.error()));
  if (auto bound = bind_row(*query, cipher, space, key); !bound)
    return unexpected(std::move(bound.error()));
  auto row = query->step();
  if (!row)
    return unexpected(std::move(row.error()));
  if (!*row)
    return std::optional<std::string>();
  // The context must equal the one kv_put sealed with; a value copied from another row fails here.
  auto value = cipher.open({"kv", space, key}, query->column_blob(0));
  if (!value)
    return unexpected(std::move(value.error()));
  return std::optional<std::string>(std::move(*value));
}

Expected<Unit, Error> kv_put(SqliteConnection& connection, const StoreCipher& cipher,
                             std::string_view space, std::string_view key, std::string_view value) {
  // Updating on conflict lets a second put replace the value, where a plain INSERT would fail on
  // the primary key.
  auto upsert = connection.prepare_cached(
      "INSERT INTO kv (namespace, key, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (namespace, key) DO UPDATE SET value = excluded.value");
  if (!upsert)
    return unexpected(std::move(upsert.error()));
  if (auto bound = bind_row(*upsert, cipher, space, key); !bound)
    return bound;
  if (auto bound = upsert->bind_blob(3, cipher.seal({"kv", space, key}, value)); !bound) {
    return bound;
  }
  return upsert->run();
}

Expected<Unit, Error> kv_remove(SqliteConnection& connection, const StoreCipher& cipher,
                                std::string_view space, std::string_view key) {
  auto remove = connection.prepare_cached("DELETE FROM kv WHERE namespace = ?1 AND key = ?2");
  if (!remove)
    return unexpected(std::move(remove.error()));
  if (auto bound = bind_row(*remove, cipher, space, key); !bound)
    return bound;
  // A DELETE that matches no row still succeeds, so removing a missing entry is no error.
  return remove->run();
}

}  // namespace halvorsine::sdk::store
