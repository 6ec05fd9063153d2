#pragma once

// A room's own notification mode, kept in push rules named after the room.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/notifications/rule_changes.hpp"
#include "core/records/notification_mode.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::notifications {

// The room's mode: `mute` from the first enabled override rule for the room that does not
// notify; else `all` or `mentions` from the room rule named after it (enabled or not); none
// when the room follows the account's default.
std::optional<records::NotificationMode> room_mode(const nlohmann::json& rules,
                                                   const std::string& room_id);

// The deletions of every custom rule of the room (override rules named after it or matching its
// id, its room rule, underride rules matching its id), in that order, except one of the same
// kind and id as `kept`.
std::vector<RuleChange> room_rule_deletions(const nlohmann::json& rules, const std::string& room_id,
                                            const RuleChange* kept = nullptr);

// The changes that give the room `mode`: its new rule first, then the deletions; none when the
// room has that mode already.
std::vector<RuleChange> room_mode_changes(const nlohmann::json& rules, const std::string& room_id,
                                          records::NotificationMode mode);

// The three override rules that make mentions in a mentions-only room notify and highlight.
std::vector<RuleChange> mention_rules_for_room(const std::string& room_id,
                                               const std::string& own_user_id);

boost::asio::awaitable<Expected<std::optional<records::NotificationMode>, rpc::CoreError>>
read_room_notification_mode(std::shared_ptr<client::ClientState> state, std::string room_id);

// A null mode removes the room's rules: it follows the account's default again.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_room_notification_mode(
    std::shared_ptr<client::ClientState> state, std::string room_id,
    std::optional<records::NotificationMode> mode);

}  // namespace halvorsine::notifications
