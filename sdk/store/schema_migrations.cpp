/*
 * Brings the tables of several modules up to the versions this program knows, keeping one number
 * per module in `schema_version`. For each module the step list is checked, the recorded version
 * read, the steps above it run in order and the new version recorded. No transaction is opened
 * here: when a later module fails, the steps of earlier ones are undone only by the caller's
 * rollback.
 */
#include "sdk/store/schema_migrations.hpp"

#include <set>
#include <string>

namespace halvorsine::sdk::store {
namespace {

// An upsert, because a module has no row before its first migration and has one afterwards.
Expected<Unit, Error> record_version(SqliteConnection& connection, std::string_view module,
                                     int version) {
  auto upsert = connection.prepare(
      "INSERT INTO schema_version (module, version) VALUES (?1, ?2) "
      "ON CONFLICT (module) DO UPDATE SET version = excluded.version");
  if (!upsert)
    return unexpected(std::move(upsert.error()));
  if (auto bound = upsert->bind_all(module, std::int64_t{version}); !bound)
    return bound;
  return upsert->run();
}

// Step i must carry version i + 1, since migrate_module finds steps by position. A list numbered
// 1, 3 fails at i = 1, where 2 is expected.
Expected<Unit, Error> check_steps(const ModuleMigrations& module) {
  for (std::size_t i = 0; i < module.steps.size(); ++i) {
    if (module.steps[i].version != static_cast<int>(i) + 1) {
      return unexpected(Error::local("store schema of " + std::string(module.module) +
                                     " is not numbered 1, 2, … in order"));
    }
  }
  return Unit{};
}

Expected<Unit, Error> migrate_module(SqliteConnection& connection, const ModuleMigrations& module) {
  if (auto checked = check_steps(module); !checked)
    return checked;
  auto current = schema_version_of(connection, module.module);
  if (!current)
    return unexpected(std::move(current.error()));
  const int known = static_cast<int>(module.steps.size());
  // Checked before a step runs, so tables of an unknown later layout are not touched.
  if (*current > known) {
    return unexpected(Error::local("the store was written by a newer version of this program (" +
                                   std::string(module.module) + " schema " +
                                   std::to_string(*current) + ", this program knows " +
                                   std::to_string(known) + ")"));
  }
  // With version 1 recorded and three steps known, this runs steps[1] and steps[2], which lead to
  // versions 2 and 3.
  for (int version = *current + 1; version <= known; ++version) {
    if (auto applied = connection.execute(module.steps[version - 1].sql); !applied) {
      return applied;
    }
  }
  // Already up to date, so opening a current store writes no version row.
  if (*current == known)
    return Unit{};
  return record_version(connection, module.module, known);
}

}  // namespace

Expected<bool, Error> table_exists(SqliteConnection& connection, std::string_view table) {
  auto query = connection.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  if (!query)
    return unexpected(std::move(query.error()));
  if (auto bound = query->bind_all(table); !bound)
    return unexpected(std::move(bound.error()));
  // The step's own answer is the result: a row means that the table exists.
  return query->step();
}

Expected<int, Error> schema_version_of(SqliteConnection& connection, std::string_view module) {
  auto exists = table_exists(connection, "schema_version");
  if (!exists)
    return unexpected(std::move(exists.error()));
  // Asked first because preparing a query on a missing table is an error, while a new store should
  // simply read as version 0.
  if (!*exists)
    return 0;
  auto query = connection.prepare("SELECT version FROM schema_version WHERE module = ?1");
  if (!query)
    return unexpected(std::move(query.error()));
  if (auto bound = query->bind_all(module); !bound)
    return unexpected(std::move(bound.error()));
  auto row = query->step();
  if (!row)
    return unexpected(std::move(row.error()));
  return *row ? static_cast<int>(query->column_int(0)) : 0;
}

Expected<Unit, Error> apply_migrations(SqliteConnection& connection,
                                       std::span<const ModuleMigrations> modules) {
  // Two lists under one name would share a single version row, and the second would skip steps the
  // first had counted.
  std::set<std::string_view> names;
  for (const auto& module : modules) {
    if (!names.insert(module.module).second) {
      return unexpected(
          Error::local("store schema of " + std::string(module.module) + " is listed twice"));
    }
  }
  // Must come before the modules, whose versions are written into this table.
  if (auto created = connection.execute(
          "CREATE TABLE IF NOT EXISTS schema_version ("
          "module TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL) WITHOUT ROWID");
      !created) {
    return created;
  }
  for (const auto& module : modules) {
    if (auto migrated = migrate_module(connection, module); !migrated)
      return migrated;
  }
  return Unit{};
}

}  // namespace halvorsine::sdk::store
