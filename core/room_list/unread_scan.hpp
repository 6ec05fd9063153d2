#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/push/push_actions.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_list {

// One cached event with the push actions stored with it, if any.
struct CachedEvent {
  nlohmann::json event;
  std::optional<sdk::push::PushActions> actions;
};

// What the scan reads of one room: its cached events (oldest first), the user's own read
// receipts, and the push rules with the room's context (none when the account has no rules).
struct UnreadScanInput {
  std::string own_user_id;
  std::vector<CachedEvent> events;
  std::vector<sdk::rooms::Receipt> receipts;
  sdk::push::PushRuleSet rules;
  std::optional<sdk::push::PushContext> context;
};

// A mentioning event and its time (0 when it has none).
struct CollectedMention {
  nlohmann::json event;
  std::uint64_t timestamp = 0;
};

struct UnreadScanResult {
  std::uint64_t notifications = 0;
  std::vector<CollectedMention> mentions;  // newest first
  bool boundary_found = false;
};

// How many events a scan examines at most, newest first.
inline constexpr std::size_t kScanBudget = 200;
// How many of a room's newest cached items a scan reads: enough to find a read position well
// behind the examined events.
inline constexpr std::size_t kScanView = 1000;

// Scans the cached events back to the user's read position: the newest event that one of the
// user's read receipts (public or private, unthreaded or main) names or that the user sent;
// without one, back to the newest receipt's time. Of the at most `kScanBudget` newest events it
// counts those that notify and collects, up to `mention_limit`, the messages that mention the
// user (highlighted by the push rules, listing the user in `m.mentions`, or replying to one of
// the user's cached messages). Thread replies, redacted events and the user's own events never
// count; edits never mention.
UnreadScanResult unread_scan(const UnreadScanInput& input, std::size_t mention_limit);

// Reads the scan's input for one room from the store (blocking). Events whose JSON does not
// parse are left out.
Expected<UnreadScanInput, sdk::Error> load_unread_scan_input(sdk::rooms::RoomStore& store,
                                                             const sdk::rooms::RoomInfo& room,
                                                             const std::string& own_user_id);
// The same with the account's push rules already read, for callers that scan many rooms.
Expected<UnreadScanInput, sdk::Error> load_unread_scan_input(sdk::rooms::RoomStore& store,
                                                             const sdk::rooms::RoomInfo& room,
                                                             const std::string& own_user_id,
                                                             const sdk::push::PushRuleSet& rules);

// The event's `origin_server_ts` when it is an unsigned integer.
std::optional<std::uint64_t> event_origin_server_ts(const nlohmann::json& event);

}  // namespace halvorsine::room_list
