#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/notification.hpp"
#include "sdk/push/push_actions.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"

namespace halvorsine::notifications {

// What judging one event asks of its room, read from the local store.
struct RoomFacts {
  std::string room_id;
  std::optional<std::string> room_name;
  bool is_direct = false;
  // None when the store cannot tell what the push rules ask about the room.
  std::optional<sdk::push::PushContext> context;
  sdk::push::PushRuleSet rules;
};

// The checks before the push rules: a message (`m.room.message`) of another user, not older
// than `cutoff`, with a `content`.
bool is_notification_candidate(const nlohmann::json& event, std::string_view own_user_id,
                               std::uint64_t cutoff);

// Whether the rules mute the room the way a per-room mode does: an enabled override rule named
// after the room whose actions do not notify.
bool muted_by_room_rule(const sdk::push::PushRuleSet& rules, std::string_view room_id);

// The record of an event that notifies with these flags, or none when its sender is no user
// id or it has no event id. A spoiler's body is left empty.
std::optional<records::Notification> notification_record(const nlohmann::json& event,
                                                         const RoomFacts& room,
                                                         std::optional<std::string> sender_name,
                                                         bool highlight, bool sound);

// Decides whether one event of `room_id` (its JSON text; a decrypted event's own JSON) becomes
// a notification, and fills it. Push actions are worked out from the stored rules unless given.
// A message that the rules keep silent still notifies, loud and highlighted, when it replies to
// one of the user's own messages, unless the room is muted. Never fails: every problem is none.
boost::asio::awaitable<std::optional<records::Notification>> build_notification(
    std::shared_ptr<client::ClientState> state, std::optional<sdk::push::PushActions> actions,
    std::string room_id, std::string event_json, std::string own_user_id, std::uint64_t cutoff);

}  // namespace halvorsine::notifications
