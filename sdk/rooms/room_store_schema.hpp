#pragma once

#include "sdk/store/schema_migrations.hpp"

namespace halvorsine::sdk::rooms {

// The tables of the room store (module "rooms" of the account store):
// - `rooms`: one row per room: its record (membership, counts, heroes, latest event);
// - `room_state`: the current state events by (room, type, state key);
// - `stripped_state`: the stripped state of an invite or a knock;
// - `account_data` and `room_account_data`: account-data events by type (and room);
// - `receipts`: the newest receipt per (room, receipt type, thread, user);
// - `room_timeline`: the event cache: events and gaps by (room, position).
//
// Nothing that names a room, a person or an event is kept in clear: rows are found by the row
// keys (`StoreCipher::row_key`) of their identifiers, and an identifier that must be read back
// (a state key, an event id, a receipt's user) is sealed with the row's value, with the table
// and the row's keys as context. Only what carries no identity stays in clear: timeline
// positions and whether an item is an event or a gap.
const store::ModuleMigrations& room_store_migrations();

}  // namespace halvorsine::sdk::rooms
