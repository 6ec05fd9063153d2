#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/push/push_actions.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/rooms/timeline_item.hpp"

namespace halvorsine::sdk::room_list {

// One cached event with the push actions stored with it, if any.
struct CachedEvent {
  nlohmann::json event;
  std::optional<push::PushActions> actions;
};

// What the scan reads of one room: its cached events (oldest first), the user's own read
// receipts, and the push rules with the room's context (none when the account has no rules).
struct UnreadScanInput {
  std::string own_user_id;
  std::vector<CachedEvent> events;
  std::vector<rooms::Receipt> receipts;
  push::PushRuleSet rules;
  std::optional<push::PushContext> context;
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

// The events among cached items (oldest first), parsed; gaps and events whose JSON does not
// parse are left out.
std::vector<CachedEvent> cached_events(const std::vector<rooms::TimelineItem>& items);

// The event's `origin_server_ts` when it is an unsigned integer.
std::optional<std::uint64_t> event_origin_server_ts(const nlohmann::json& event);

}  // namespace halvorsine::sdk::room_list
