#include "sdk/send_queue/send_queue_table.hpp"

#include <nlohmann/json.hpp>
#include <span>

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::send_queue {
namespace {

namespace sql = rooms::sql;

constexpr std::string_view kContentTable = "send_queue";
constexpr std::string_view kFailureTable = "send_queue_failure";

std::optional<std::string> sealed_failure(store::StoreTransaction& tx, const LocalEcho& echo) {
  if (!echo.error)
    return std::nullopt;
  nlohmann::json failure{{"error", *echo.error}};
  if (echo.errcode)
    failure["errcode"] = *echo.errcode;
  // The error text comes from the server and may be cut inside a character: such bytes are
  // kept as U+FFFD rather than making the failure impossible to keep.
  return tx.cipher().seal({kFailureTable, echo.room_id, echo.transaction_id},
                          failure.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Expected<Unit, Error> open_failure(store::StoreTransaction& tx, std::string_view sealed,
                                   LocalEcho& echo) {
  auto opened = tx.cipher().open({kFailureTable, echo.room_id, echo.transaction_id}, sealed);
  if (!opened)
    return unexpected(std::move(opened.error()));
  const auto failure = nlohmann::json::parse(*opened, nullptr, false);
  echo.state = SendState::failed;
  echo.error = failure.is_object() ? failure.value("error", std::string()) : std::string();
  if (failure.is_object() && failure.contains("errcode") && failure["errcode"].is_string())
    echo.errcode = failure["errcode"].get<std::string>();
  return Unit{};
}

}  // namespace

const store::ModuleMigrations& send_queue_migrations() {
  static const store::ModuleMigrations migrations{
      "send_queue",
      {
          {1,
           "CREATE TABLE send_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
           "room_id TEXT NOT NULL, txn_id TEXT NOT NULL, event_type TEXT NOT NULL, "
           "queued_at INTEGER NOT NULL, content BLOB NOT NULL, failure BLOB, "
           "UNIQUE (room_id, txn_id));"},
      }};
  return migrations;
}

Expected<Unit, Error> ensure_send_queue_table(store::StoreTransaction& tx) {
  return store::apply_migrations(tx.connection(), std::span(&send_queue_migrations(), 1));
}

Expected<std::vector<LocalEcho>, Error> load_entries(store::StoreTransaction& tx) {
  std::vector<LocalEcho> entries;
  auto read = sql::for_each_row(
      tx.connection(),
      "SELECT room_id, txn_id, event_type, queued_at, content, failure FROM send_queue "
      "ORDER BY seq",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        LocalEcho echo;
        echo.room_id = row.column_text(0);
        echo.transaction_id = row.column_text(1);
        echo.event_type = row.column_text(2);
        echo.queued_at_ms = row.column_int(3);
        auto content = tx.cipher().open({kContentTable, echo.room_id, echo.transaction_id},
                                        row.column_blob(4));
        if (!content)
          return unexpected(std::move(content.error()));
        echo.content = std::move(*content);
        if (!row.column_is_null(5)) {
          if (auto failure = open_failure(tx, row.column_blob(5), echo); !failure)
            return failure;
        }
        entries.push_back(std::move(echo));
        return Unit{};
      });
  if (!read)
    return unexpected(std::move(read.error()));
  return entries;
}

Expected<Unit, Error> insert_entry(store::StoreTransaction& tx, const LocalEcho& echo) {
  const std::string content =
      tx.cipher().seal({kContentTable, echo.room_id, echo.transaction_id}, echo.content);
  const auto failure = sealed_failure(tx, echo);
  std::optional<sql::Blob> failure_blob;
  if (failure)
    failure_blob = sql::Blob{*failure};
  return sql::execute(tx.connection(),
                      "INSERT INTO send_queue (room_id, txn_id, event_type, queued_at, content, "
                      "failure) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                      echo.room_id, echo.transaction_id, echo.event_type, echo.queued_at_ms,
                      sql::Blob{content}, failure_blob);
}

Expected<Unit, Error> store_failure(store::StoreTransaction& tx, const LocalEcho& echo) {
  const auto failure = sealed_failure(tx, echo);
  std::optional<sql::Blob> failure_blob;
  if (failure)
    failure_blob = sql::Blob{*failure};
  return sql::execute(tx.connection(),
                      "UPDATE send_queue SET failure = ?3 WHERE room_id = ?1 AND txn_id = ?2",
                      echo.room_id, echo.transaction_id, failure_blob);
}

Expected<Unit, Error> store_content(store::StoreTransaction& tx, std::string_view room_id,
                                    std::string_view transaction_id, std::string_view content) {
  const std::string sealed = tx.cipher().seal({kContentTable, room_id, transaction_id}, content);
  return sql::execute(tx.connection(),
                      "UPDATE send_queue SET content = ?3 WHERE room_id = ?1 AND txn_id = ?2",
                      room_id, transaction_id, sql::Blob{sealed});
}

Expected<Unit, Error> delete_entry(store::StoreTransaction& tx, std::string_view room_id,
                                   std::string_view transaction_id) {
  return sql::execute(tx.connection(), "DELETE FROM send_queue WHERE room_id = ?1 AND txn_id = ?2",
                      room_id, transaction_id);
}

}  // namespace halvorsine::sdk::send_queue
