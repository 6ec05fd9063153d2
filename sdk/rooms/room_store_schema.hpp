#pragma once

#include "sdk/store/schema_migrations.hpp"

namespace halvorsine::sdk::rooms {

// The tables of the room store (module "rooms" of the account store):
// - `rooms`: one row per room: the own membership, the summary counts and the unread counts in
//   clear (they sort and filter the room list), the heroes, the latest event id and the
//   per-thread counts sealed in `details`;
// - `room_state`: the current state events by (room, type, state key);
// - `stripped_state`: the stripped state of an invite or a knock;
// - `account_data` and `room_account_data`: account-data events by type (and room);
// - `receipts`: the newest receipt per (room, receipt type, thread, user);
// - `room_timeline`: the event cache: events and gaps by (room, position).
//
// Sealing: every event (state, stripped, account data, timeline) and every gap token is user
// data and is sealed under the store key, with its table and its row's key as context. What
// finds or orders rows stays in clear: room ids, event types, state keys (user ids for
// members), event ids, receipt rows (ids and times), memberships, counts and timestamps.
const store::ModuleMigrations& room_store_migrations();

}  // namespace halvorsine::sdk::rooms
