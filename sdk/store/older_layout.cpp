#include "sdk/store/older_layout.hpp"

#include "sdk/store/schema_migrations.hpp"
#include "sdk/store/store_log.hpp"

namespace halvorsine::sdk::store {

Expected<Unit, Error> move_rows_aside(SqliteConnection& connection, std::string_view table,
                                      const char* select_sql, const char* drop_sql,
                                      const MoveRow& move) {
  auto exists = table_exists(connection, table);
  if (!exists)
    return unexpected(std::move(exists.error()));
  if (!*exists)
    return Unit{};
  std::size_t moved = 0;
  {
    auto rows = connection.prepare(select_sql);  // finished before the drop below
    if (!rows)
      return unexpected(std::move(rows.error()));
    for (;;) {
      auto next = rows->step();
      if (!next)
        return unexpected(std::move(next.error()));
      if (!*next)
        break;
      if (auto done = move(*rows); !done)
        return done;
      ++moved;
    }
  }
  if (moved > 0)
    store_log().info("rewrote {} rows of {} in the store's current layout", moved, table);
  // The dropped table's pages are overwritten in the -wal file only; the database file keeps
  // them in clear until they are checkpointed.
  if (auto requested = connection.request_checkpoint(); !requested)
    return requested;
  return connection.execute(drop_sql);
}

}  // namespace halvorsine::sdk::store
