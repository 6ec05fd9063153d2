#include "sdk/rooms/receipt_table.hpp"

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {

Expected<Unit, Error> put_receipt(store::StoreTransaction& tx, std::string_view room_id,
                                  const Receipt& receipt) {
  return sql::execute(tx.connection(),
                      "INSERT INTO receipts (room_id, receipt_type, thread_id, user_id, event_id, "
                      "ts) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                      "ON CONFLICT (room_id, receipt_type, thread_id, user_id) "
                      "DO UPDATE SET event_id = excluded.event_id, ts = excluded.ts",
                      room_id, receipt.receipt_type, receipt.thread_id, receipt.user_id,
                      receipt.event_id, receipt.ts);
}

Expected<std::vector<Receipt>, Error> receipts_of(store::StoreTransaction& tx,
                                                  std::string_view room_id) {
  std::vector<Receipt> receipts;
  auto read = sql::for_each_row(
      tx.connection(),
      "SELECT receipt_type, thread_id, user_id, event_id, ts FROM receipts WHERE room_id = ?1 "
      "ORDER BY receipt_type, thread_id, user_id",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        Receipt receipt{row.column_text(0), row.column_text(1), row.column_text(2),
                        row.column_text(3), std::nullopt};
        if (auto ts = sql::optional_int(row, 4); ts && *ts >= 0)
          receipt.ts = static_cast<std::uint64_t>(*ts);
        receipts.push_back(std::move(receipt));
        return Unit{};
      },
      room_id);
  if (!read)
    return unexpected(std::move(read.error()));
  return receipts;
}

}  // namespace halvorsine::sdk::rooms
