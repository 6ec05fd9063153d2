/*
 * One function sends a state event to a room, and the setters build the content for it. The sender
 * looks the room up first, so an unknown room fails before a request, and it turns an SDK error
 * into a `CoreError`. The setters use the empty state key, and their rule or visibility text goes
 * out as given, without a check here.
 */
#include "core/room_admin/state_writer.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_state_actions.hpp"

namespace halvorsine::room_admin {

using boost::asio::awaitable;
using records::JsonValue;

awaitable<rooms::CoreResult> send_state_event(std::shared_ptr<sdk::client::Client> client,
                                              std::string room_id, std::string type,
                                              std::string state_key, JsonValue content) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto sent = co_await sdk::room_actions::send_room_state_for_key(
      *client, **room, std::move(type), std::move(state_key), std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

// `restricted` with one space S gives
// `{"join_rule":"restricted","allow":[{"type":"m.room_membership","room_id":"S"}]}`, while
// `public` gives `{"join_rule":"public"}` and ignores `allow_spaces`.
JsonValue join_rules_content(const std::string& rule,
                             const std::vector<std::string>& allow_spaces) {
  JsonValue content = {{"join_rule", rule}};
  // Without `allow`, "knock_restricted" would shut out the space members as well.
  if (rule == "restricted" || rule == "knock_restricted") {
    // Made an array up front, so that an empty list of spaces gives `[]`; a default JSON value
    // would be null.
    JsonValue allow = JsonValue::array();
    for (const auto& space : allow_spaces)
      allow.push_back({{"type", "m.room_membership"}, {"room_id", space}});
    content["allow"] = std::move(allow);
  }
  return content;
}

// The event replaces the previous join rules as a whole, so spaces allowed before must be passed
// again to stay allowed.
awaitable<rooms::CoreResult> set_join_rule(std::shared_ptr<sdk::client::Client> client,
                                           std::string room_id, std::string rule,
                                           std::vector<std::string> allow_spaces) {
  auto content = join_rules_content(rule, allow_spaces);
  co_return co_await send_state_event(std::move(client), std::move(room_id), "m.room.join_rules",
                                      "", std::move(content));
}

awaitable<rooms::CoreResult> set_history_visibility(std::shared_ptr<sdk::client::Client> client,
                                                    std::string room_id, std::string visibility) {
  JsonValue content = {{"history_visibility", std::move(visibility)}};
  co_return co_await send_state_event(std::move(client), std::move(room_id),
                                      "m.room.history_visibility", "", std::move(content));
}

awaitable<rooms::CoreResult> set_guest_access(std::shared_ptr<sdk::client::Client> client,
                                              std::string room_id, bool allowed) {
  // Both cases are written out, so refusing guests sends an explicit `forbidden` rather than
  // leaving the key away.
  JsonValue content = {{"guest_access", allowed ? "can_join" : "forbidden"}};
  co_return co_await send_state_event(std::move(client), std::move(room_id), "m.room.guest_access",
                                      "", std::move(content));
}

}  // namespace halvorsine::room_admin
