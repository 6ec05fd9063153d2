#pragma once

// Writing one state event to a room the client holds, and the access rules built on it: who
// may join, what newcomers may read, whether guests may enter. Values pass through unchanged;
// the homeserver judges them.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// Looks the room up, then sends the event (refused before sending when the own user has not
// joined). The new event's id is not kept.
boost::asio::awaitable<rooms::CoreResult> send_state_event(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string type,
    std::string state_key, records::JsonValue content);

// The `m.room.join_rules` content: the rule, and for "restricted" and "knock_restricted" an
// `allow` entry of room membership per space, in the given order.
records::JsonValue join_rules_content(const std::string& rule,
                                      const std::vector<std::string>& allow_spaces);

boost::asio::awaitable<rooms::CoreResult> set_join_rule(std::shared_ptr<sdk::client::Client> client,
                                                        std::string room_id, std::string rule,
                                                        std::vector<std::string> allow_spaces);
boost::asio::awaitable<rooms::CoreResult> set_history_visibility(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string visibility);
// "can_join" when allowed, "forbidden" otherwise.
boost::asio::awaitable<rooms::CoreResult> set_guest_access(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, bool allowed);

}  // namespace halvorsine::room_admin
