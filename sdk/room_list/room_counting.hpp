#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/room_counts.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::room_list {

// What the push rules may ask about a room: its member count, and from its state the user's
// member event and the power levels (their JSON texts, none when the room has none).
push::PushContext push_context_from_state(std::string_view room_id,
                                          std::optional<std::uint64_t> joined_member_count,
                                          std::string_view own_user_id,
                                          const std::optional<std::string>& member_event,
                                          const std::optional<std::string>& power_levels_event);

// Works out a joined room's counts from what the write transaction holds: its newest cached
// events, the user's read receipts, its state and the account's push rules (an empty set when
// the account has none). The room list reads them back instead of reading the events.
Expected<rooms::RoomCounts, Error> count_room(store::StoreTransaction& tx, std::string_view room_id,
                                              std::optional<std::uint64_t> joined_member_count,
                                              const push::PushRuleSet& rules,
                                              std::string_view own_user_id);

// A joined room counted as `before` to which a write only appended `appended` events (no gap,
// no receipt or state of the user): its counts worked out from the new events alone, which
// gives what `count_room` gives while the room caches few enough items that neither the count
// nor the deeper look leaves older events out. None where that cannot be told from the new
// events (a reply, an event of the user or one a receipt of the user names, an event without
// a time, a room read to its end): the room is then counted from its cached events.
Expected<std::optional<rooms::RoomCounts>, Error> count_appended(
    store::StoreTransaction& tx, std::string_view room_id,
    std::optional<std::uint64_t> joined_member_count, const rooms::RoomCounts& before,
    std::size_t appended, const push::PushRuleSet& rules, std::string_view own_user_id);

// For a room the user has not joined: only its last activity.
Expected<rooms::RoomCounts, Error> count_activity(store::StoreTransaction& tx,
                                                  std::string_view room_id);

}  // namespace halvorsine::sdk::room_list
