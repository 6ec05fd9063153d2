/*
 * Wraps a compiled SQLite statement: parameters are bound, `step` or `run` executes it, and the
 * column readers copy values out of the current row. Result codes are turned into Error values
 * through `check`. What happens at the end depends on who owns the handle, and `release` decides
 * that for both the destructor and move assignment.
 */
#include "sdk/store/sqlite_statement.hpp"

#include <sqlite3.h>

#include <utility>

namespace halvorsine::sdk::store {

// The source is left with a null handle, so its destructor releases nothing and the handle is not
// finalised twice.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), owned_(other.owned_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    release();
    statement_ = std::exchange(other.statement_, nullptr);
    owned_ = other.owned_;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  release();
}

// Harmless to repeat, since the handle is null after the first call.
void SqliteStatement::release() {
  if (!statement_)
    return;
  if (owned_) {
    sqlite3_finalize(statement_);
  } else {
    // Resetting ends the statement's hold on the database, and clearing the bindings keeps old
    // values from reaching its next user. The reset's code is ignored because it only repeats the
    // error of the last step.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  statement_ = nullptr;
}

Expected<Unit, Error> SqliteStatement::check(int code, const char* what) const {
  if (code == SQLITE_OK)
    return Unit{};
  // The message names the failure, never a bound value.
  return unexpected(Error::local(std::string("store ") + what +
                                 " failed: " + sqlite3_errmsg(sqlite3_db_handle(statement_))));
}

Expected<Unit, Error> SqliteStatement::bind_int(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(statement_, index, value), "bind");
}

// Empty text and blobs get a non-null pointer: a null one would bind NULL.
Expected<Unit, Error> SqliteStatement::bind_text(int index, std::string_view text) {
  return check(sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8),
               "bind");
}

Expected<Unit, Error> SqliteStatement::bind_blob(int index, std::string_view bytes) {
  return check(sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(),
                                   bytes.size(), SQLITE_TRANSIENT),
               "bind");
}

// SQLITE_ROW and SQLITE_DONE are sorted out first, because `check` takes any code but SQLITE_OK
// for a failure.
Expected<bool, Error> SqliteStatement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW)
    return true;
  if (code == SQLITE_DONE)
    return false;
  auto failure = check(code, "statement");
  return unexpected(std::move(failure.error()));
}

// Rows that do turn up are stepped over and dropped.
Expected<Unit, Error> SqliteStatement::run() {
  for (;;) {
    auto row = step();
    if (!row)
      return unexpected(std::move(row.error()));
    if (!*row)
      return Unit{};
  }
}

bool SqliteStatement::column_is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::column_int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // Asked after the text, because fetching the text may convert the value to UTF-8 and change its
  // size in bytes.
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  // SQL NULL reads as an empty string here; `column_is_null` tells the two apart.
  return text ? std::string(text, size) : std::string();
}

std::string SqliteStatement::column_blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
  // empty.
  return bytes ? std::string(bytes, size) : std::string();
}

}  // namespace halvorsine::sdk::store
