#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"

namespace halvorsine::sdk::store {

// One step of a module's schema: the SQL (part of the program, never built from input) that
// brings the module's tables from `version - 1` to `version`.
struct Migration {
  int version = 0;
  const char* sql = "";
};

// The schema steps of one module of the store, versions 1, 2, … in order. Each module that
// keeps tables in the account store declares one such list; its version is kept under its
// name in the `schema_version` table, so modules evolve independently.
struct ModuleMigrations {
  std::string_view module;
  std::vector<Migration> steps;
};

Expected<bool, Error> table_exists(SqliteConnection& connection, std::string_view table);

// The version of `module` recorded in the store: 0 for a module (or a store) not set up yet.
Expected<int, Error> schema_version_of(SqliteConnection& connection, std::string_view module);

// Brings every listed module up to its last step. Runs inside the caller's transaction, so
// either every step lands or none does. Fails, changing nothing, when the store records a
// newer version of a module than the program knows (a store written by a newer program).
Expected<Unit, Error> apply_migrations(SqliteConnection& connection,
                                       std::span<const ModuleMigrations> modules);

}  // namespace halvorsine::sdk::store
