#include "sdk/store/sqlite_transaction.hpp"

#include <utility>

namespace halvorsine::sdk::store {

Expected<SqliteTransaction, Error> SqliteTransaction::begin(SqliteConnection& connection) {
  auto begun = connection.execute("BEGIN IMMEDIATE");
  if (!begun)
    return unexpected(std::move(begun.error()));
  return SqliteTransaction(connection);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() {
  if (connection_)
    (void)connection_->execute("ROLLBACK");
}

Expected<Unit, Error> SqliteTransaction::commit() {
  auto* connection = std::exchange(connection_, nullptr);
  auto committed = connection->execute("COMMIT");
  // A failed COMMIT may leave the transaction open; end it so that nothing of it stays.
  if (!committed)
    (void)connection->execute("ROLLBACK");
  return committed;
}

}  // namespace halvorsine::sdk::store
