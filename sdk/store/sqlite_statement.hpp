#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

struct sqlite3_stmt;

namespace halvorsine::sdk::store {

// One prepared SQLite statement. Every value from outside reaches SQL only as a bound
// parameter (1-based, as SQLite counts them); bound text and blobs are copied by SQLite.
class SqliteStatement {
 public:
  // A statement `owned` is finalised when destroyed; one kept by its connection's cache is
  // only reset and cleared of its bindings, ready for the next use.
  SqliteStatement(sqlite3_stmt* statement, bool owned) : statement_(statement), owned_(owned) {}
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  Expected<Unit, Error> bind_int(int index, std::int64_t value);
  Expected<Unit, Error> bind_text(int index, std::string_view text);
  Expected<Unit, Error> bind_blob(int index, std::string_view bytes);

  // Binds the parameters in order: integers as integers, strings as text.
  template <class... Values>
  Expected<Unit, Error> bind_all(const Values&... values) {
    int index = 0;
    std::optional<Error> failure;
    const auto bind = [&](const auto& value) {
      if (failure)
        return;
      auto bound = bind_one(++index, value);
      if (!bound)
        failure = std::move(bound.error());
    };
    (bind(values), ...);
    if (failure)
      return unexpected(std::move(*failure));
    return Unit{};
  }

  // Runs one step: true when a row is ready to read, false when the statement is done.
  Expected<bool, Error> step();
  // Runs the statement to its end, for statements that answer no rows.
  Expected<Unit, Error> run();

  bool column_is_null(int column) const;
  std::int64_t column_int(int column) const;
  std::string column_text(int column) const;
  std::string column_blob(int column) const;

 private:
  Expected<Unit, Error> bind_one(int index, std::int64_t value) { return bind_int(index, value); }
  Expected<Unit, Error> bind_one(int index, std::string_view text) {
    return bind_text(index, text);
  }
  Expected<Unit, Error> check(int code, const char* what) const;

  void release();

  sqlite3_stmt* statement_ = nullptr;
  bool owned_ = true;
};

}  // namespace halvorsine::sdk::store
