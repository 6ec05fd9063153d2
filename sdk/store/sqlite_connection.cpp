#include "sdk/store/sqlite_connection.hpp"

#include <sqlite3.h>

#include <utility>

namespace halvorsine::sdk::store {

Expected<SqliteConnection, Error> SqliteConnection::open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  SqliteConnection connection(db);  // closes the handle on every path, even a failed open
  if (code != SQLITE_OK)
    return unexpected(connection.failure("open"));
  sqlite3_extended_result_codes(db, 1);
  // WAL: readers never block the writer, and a crash mid-transaction leaves the last commit.
  // synchronous=NORMAL is durable across crashes of the program; a power loss may lose the
  // last commits but never leaves a half-written one.
  auto mode = connection.prepare("PRAGMA journal_mode=WAL");
  if (!mode)
    return unexpected(std::move(mode.error()));
  auto row = mode->step();
  if (!row)
    return unexpected(std::move(row.error()));
  if (!*row || mode->column_text(0) != "wal") {
    return unexpected(Error::local("store open failed: the database refused WAL mode"));
  }
  // secure_delete=FAST: what is deleted or replaced is overwritten within the pages that are
  // written anyway, at no extra I/O. Rows of this layout hold only row keys and sealed values;
  // rows in an older layout are removed with full overwriting (`request_checkpoint`).
  // The page cache holds a large sync response's working set, so that a transaction neither
  // spills pages into the -wal file half-way nor reads back what it just wrote; the -wal file is
  // checkpointed every 32 MiB rather than every 4 MiB, which writes pages that every response
  // changes (room records, receipts) into the database file less often, and is cut back to that
  // size after a checkpoint.
  auto settings = connection.execute(
      "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA trusted_schema=OFF; "
      "PRAGMA secure_delete=FAST; PRAGMA cache_size=-16384; PRAGMA wal_autocheckpoint=8192; "
      "PRAGMA journal_size_limit=33554432;");
  if (!settings)
    return unexpected(std::move(settings.error()));
  return connection;
}

Expected<Unit, Error> SqliteConnection::request_checkpoint() {
  if (auto overwriting = execute("PRAGMA secure_delete=ON"); !overwriting)
    return overwriting;
  checkpoint_requested_ = true;
  return Unit{};
}

bool SqliteConnection::take_checkpoint_request() {
  if (!std::exchange(checkpoint_requested_, false))
    return false;
  // Back to overwriting within written pages only. Should this fail, deletions stay fully
  // overwritten for the rest of the session, which is slower but loses nothing.
  (void)execute("PRAGMA secure_delete=FAST");
  return true;
}

Expected<Unit, Error> SqliteConnection::checkpoint() {
  return execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteConnection::release_cache() {
  sqlite3_db_release_memory(db_);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cached_(std::move(other.cached_)),
      checkpoint_requested_(std::exchange(other.checkpoint_requested_, false)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cached_ = std::move(other.cached_);
    checkpoint_requested_ = std::exchange(other.checkpoint_requested_, false);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() {
  close();
}

void SqliteConnection::close() {
  for (const auto& [sql, statement] : cached_)
    sqlite3_finalize(statement);
  cached_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

Error SqliteConnection::failure(const char* what) const {
  const char* message = db_ ? sqlite3_errmsg(db_) : "out of memory";
  return Error::local(std::string("store ") + what + " failed: " + message);
}

Expected<Unit, Error> SqliteConnection::execute(const char* fixed_sql) {
  if (sqlite3_exec(db_, fixed_sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return unexpected(failure("statement"));
  }
  return Unit{};
}

Expected<SqliteStatement, Error> SqliteConnection::prepare(std::string_view fixed_sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, fixed_sql.data(), static_cast<int>(fixed_sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    return unexpected(failure("prepare"));
  }
  return SqliteStatement(statement, /*owned=*/true);
}

Expected<SqliteStatement, Error> SqliteConnection::prepare_cached(const char* fixed_sql) {
  if (const auto found = cached_.find(std::string_view(fixed_sql)); found != cached_.end()) {
    return SqliteStatement(found->second, /*owned=*/false);
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, fixed_sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    return unexpected(failure("prepare"));
  }
  cached_.emplace(fixed_sql, statement);
  return SqliteStatement(statement, /*owned=*/false);
}

}  // namespace halvorsine::sdk::store
