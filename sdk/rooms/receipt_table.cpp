/*
 * Stores a room's receipts as sealed rows and reads them back as a sorted list. A receipt's row
 * key comes from its type, thread and user, so these three decide which row a write lands in,
 * while the event id and time are just contents. `put_receipt` and `receipts_of` must agree on the
 * seal context and on the order of the five fields.
 */
#include "sdk/rooms/receipt_table.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "sdk/rooms/sql_rows.hpp"

namespace halvorsine::sdk::rooms {
namespace {

constexpr std::string_view kTable = "receipts";

// A missing time becomes an empty text, which differs from "0" for a time of 0; `ts_of` turns both
// back.
std::string ts_text(const std::optional<std::uint64_t>& ts) {
  return ts ? std::to_string(*ts) : std::string();
}

std::optional<std::uint64_t> ts_of(std::string_view text) {
  std::uint64_t ts = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ts);
  // The whole text has to be a number that fits: "12x" stops early and 2^64 overflows, and both
  // give no time.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return ts;
}

}  // namespace

Expected<Unit, Error> put_receipt(store::StoreTransaction& tx, std::string_view room_id,
                                  const Receipt& receipt) {
  const auto& cipher = tx.cipher();
  const auto room_hash = tx.row_key(room_id);
  const auto receipt_hash =
      cipher.row_key({receipt.receipt_type, receipt.thread_id, receipt.user_id});
  const auto sealed = cipher.seal_fields({kTable, room_hash, receipt_hash},
                                         {receipt.receipt_type, receipt.thread_id, receipt.user_id,
                                          receipt.event_id, ts_text(receipt.ts)});
  // A later write for the same type, thread and user replaces the row whatever its time; times
  // aren't compared here.
  return sql::execute(
      tx.connection(),
      "INSERT INTO receipts (room_hash, receipt_hash, receipt) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (room_hash, receipt_hash) DO UPDATE SET receipt = excluded.receipt",
      sql::Blob{room_hash}, sql::Blob{receipt_hash}, sql::Blob{sealed});
}

Expected<std::vector<Receipt>, Error> receipts_of(store::StoreTransaction& tx,
                                                  std::string_view room_id) {
  const auto room_hash = tx.row_key(room_id);
  std::vector<Receipt> receipts;
  auto read = sql::for_each_row(
      tx.connection(), "SELECT receipt_hash, receipt FROM receipts WHERE room_hash = ?1",
      [&](store::SqliteStatement& row) -> Expected<Unit, Error> {
        auto fields =
            tx.cipher().open_fields({kTable, room_hash, row.column_blob(0)}, row.column_blob(1), 5);
        if (!fields)
          return unexpected(std::move(fields.error()));
        auto& f = *fields;
        receipts.push_back(
            {std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]), ts_of(f[4])});
        return Unit{};
      },
      sql::Blob{room_hash});
  if (!read)
    return unexpected(std::move(read.error()));
  // Rows are fetched without an order, and type, thread and user are readable only once opened, so
  // the sorting happens here rather than in SQL.
  std::sort(receipts.begin(), receipts.end(), [](const Receipt& a, const Receipt& b) {
    return std::tie(a.receipt_type, a.thread_id, a.user_id) <
           std::tie(b.receipt_type, b.thread_id, b.user_id);
  });
  return receipts;
}

}  // namespace halvorsine::sdk::rooms
