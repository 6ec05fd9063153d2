#pragma once

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"

namespace halvorsine::sdk::store {

// A write transaction (BEGIN IMMEDIATE: takes the write lock at once). Rolled back when
// destroyed without a successful `commit`, so an early return or an exception loses the
// whole transaction and nothing half-written stays.
class SqliteTransaction {
 public:
  static Expected<SqliteTransaction, Error> begin(SqliteConnection& connection);

  SqliteTransaction(SqliteTransaction&& other) noexcept;
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  Expected<Unit, Error> commit();

 private:
  explicit SqliteTransaction(SqliteConnection& connection) : connection_(&connection) {}

  SqliteConnection* connection_;  // null once committed, rolled back or moved from
};

}  // namespace halvorsine::sdk::store
