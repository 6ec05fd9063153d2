#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/sqlite_statement.hpp"

// Small helpers over the store's statements for the room and sync tables: run a fixed SQL text
// with its values bound in order, or visit the rows it answers. Values are always bound, never
// written into the SQL.
namespace halvorsine::sdk::rooms::sql {

// A value bound as a blob (sealed bytes).
struct Blob {
  std::string_view bytes;
};

namespace detail {

inline Expected<Unit, Error> bind_value(store::SqliteStatement& statement, int index,
                                        std::string_view text) {
  return statement.bind_text(index, text);
}
inline Expected<Unit, Error> bind_value(store::SqliteStatement& statement, int index,
                                        const Blob& blob) {
  return statement.bind_blob(index, blob.bytes);
}
template <class Integer>
requires std::is_integral_v<Integer> Expected<Unit, Error> bind_value(
    store::SqliteStatement& statement, int index, Integer value) {
  return statement.bind_int(index, static_cast<std::int64_t>(value));
}
// An empty optional stays unbound, which SQLite reads as NULL.
template <class T>
Expected<Unit, Error> bind_value(store::SqliteStatement& statement, int index,
                                 const std::optional<T>& value) {
  if (!value)
    return Unit{};
  return bind_value(statement, index, *value);
}

template <class... Values>
Expected<Unit, Error> bind_all(store::SqliteStatement& statement, const Values&... values) {
  int index = 0;
  std::optional<Error> failure;
  const auto one = [&](const auto& value) {
    if (failure)
      return;
    if (auto bound = bind_value(statement, ++index, value); !bound)
      failure = std::move(bound.error());
  };
  (one(values), ...);
  (void)one;  // unused for a statement without values
  if (failure)
    return unexpected(std::move(*failure));
  return Unit{};
}

}  // namespace detail

// Runs a statement that answers no rows.
template <class... Values>
Expected<Unit, Error> execute(store::SqliteConnection& connection, const char* fixed_sql,
                              const Values&... values) {
  auto statement = connection.prepare_cached(fixed_sql);
  if (!statement)
    return unexpected(std::move(statement.error()));
  if (auto bound = detail::bind_all(*statement, values...); !bound)
    return bound;
  return statement->run();
}

// Calls `row(statement)` for every row; `row` answers an error to stop with it.
template <class Row, class... Values>
Expected<Unit, Error> for_each_row(store::SqliteConnection& connection, const char* fixed_sql,
                                   Row&& row, const Values&... values) {
  auto statement = connection.prepare_cached(fixed_sql);
  if (!statement)
    return unexpected(std::move(statement.error()));
  if (auto bound = detail::bind_all(*statement, values...); !bound)
    return bound;
  for (;;) {
    auto next = statement->step();
    if (!next)
      return unexpected(std::move(next.error()));
    if (!*next)
      return Unit{};
    if (auto handled = row(*statement); !handled)
      return handled;
  }
}

// The optional integer in a column.
inline std::optional<std::int64_t> optional_int(const store::SqliteStatement& statement,
                                                int column) {
  if (statement.column_is_null(column))
    return std::nullopt;
  return statement.column_int(column);
}

}  // namespace halvorsine::sdk::rooms::sql
