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

// For a room the user has not joined: only its last activity.
Expected<rooms::RoomCounts, Error> count_activity(store::StoreTransaction& tx,
                                                  std::string_view room_id);

}  // namespace halvorsine::sdk::room_list
