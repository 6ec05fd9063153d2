#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/send_queue/local_echo.hpp"
#include "sdk/store/schema_migrations.hpp"
#include "sdk/store/store_transaction.hpp"

// The "send_queue" table of the account store: one row per event not yet accepted by the
// server, in queue order, found by the row keys of its room and transaction id. The room,
// transaction id, event type, time and content are sealed together in the row, and the
// failure apart.
namespace halvorsine::sdk::send_queue {

const store::ModuleMigrations& send_queue_migrations();

// Brings the table up to date (for stores opened without listing it) and moves the entries of
// an older layout over.
Expected<Unit, Error> ensure_send_queue_table(store::StoreTransaction& tx);

// Every kept entry, oldest first, as `sending` or `failed`.
Expected<std::vector<LocalEcho>, Error> load_entries(store::StoreTransaction& tx);

Expected<Unit, Error> insert_entry(store::StoreTransaction& tx, const LocalEcho& echo);

// Keeps the entry as failed with the echo's error, or as waiting again when it has none.
Expected<Unit, Error> store_failure(store::StoreTransaction& tx, const LocalEcho& echo);

Expected<Unit, Error> store_content(store::StoreTransaction& tx, std::string_view room_id,
                                    std::string_view transaction_id, std::string_view content);

Expected<Unit, Error> delete_entry(store::StoreTransaction& tx, std::string_view room_id,
                                   std::string_view transaction_id);

}  // namespace halvorsine::sdk::send_queue
