#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_statement.hpp"

struct sqlite3;

namespace halvorsine::sdk::store {

// One SQLite database connection, opened read-write (created if missing) in WAL mode.
// Not thread-safe by itself: its owner serialises every use.
class SqliteConnection {
 public:
  static Expected<SqliteConnection, Error> open(const std::filesystem::path& file);

  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  // Runs SQL text that is part of the program (schema, pragmas, transaction control); never
  // text built from outside input, which goes through `prepare` and bound parameters.
  Expected<Unit, Error> execute(const char* fixed_sql);

  Expected<SqliteStatement, Error> prepare(std::string_view fixed_sql);

  // As `prepare`, but the compiled statement is kept for the next call with the same SQL, for
  // statements run often. Use one at a time per SQL text.
  Expected<SqliteStatement, Error> prepare_cached(const char* fixed_sql);

  // For removing rows kept in clear (an older layout): from now on until the request is taken,
  // what is deleted is overwritten in full, free pages included; and once the current
  // transaction is over, the -wal file's pages are to be written into the database and the -wal
  // file emptied, since overwritten rows are only gone from the database file after that.
  // Taken (and cleared) by whoever ends the transaction, which also ends the full overwriting.
  Expected<Unit, Error> request_checkpoint();
  bool take_checkpoint_request();

  // Writes every page of the -wal file into the database and empties the -wal file. Pages that
  // a reader of another connection still needs stay in the -wal file.
  Expected<Unit, Error> checkpoint();

  // Frees the page cache's pages that no statement holds. The cache grows to its limit while a
  // large response is stored and would otherwise keep every page it read until the program ends.
  void release_cache();

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  void close();
  Error failure(const char* what) const;

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> cached_;
  bool checkpoint_requested_ = false;
};

}  // namespace halvorsine::sdk::store
