/*
 * Edits the two state events that tie a room to a space: the child link kept in the space and the
 * parent link kept in the room. Writes go through one helper, which first looks the target room up
 * in the client, so a failed lookup ends the step with no request made. The links are sent one
 * after the other, child first, and nothing rolls the first back when the second fails. Changing
 * an existing link reads it from the server, alters the chosen fields and sends the whole content
 * back.
 */
#include "core/spaces/space_edits.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_data_requests.hpp"

namespace halvorsine::spaces {
namespace {

using boost::asio::awaitable;
using nlohmann::json;
using rooms::CoreResult;

// The server part of the signed-in user's id; empty without one.
std::string own_server(const sdk::client::Client& client) {
  const auto own = client.user_id();
  return own ? std::string(own->server_name()) : std::string();
}

// Sends one state event into a room the client knows.
awaitable<CoreResult> send_state(const sdk::client::Client& client, const std::string& room_id,
                                 const char* type, const std::string& state_key, json content) {
  auto room = client::find_room(client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto sent = co_await sdk::room_actions::send_state_request(client.api(), (*room)->room_id(), type,
                                                             state_key, std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_http(sent.error()));
  co_return Unit{};
}

}  // namespace

awaitable<CoreResult> add_to_space(std::shared_ptr<sdk::client::Client> client,
                                   std::string space_id, std::string room_id, bool suggested) {
  // A malformed child id is refused before the space gets a link it could never resolve.
  if (auto child = client::parse_room_id(room_id); !child)
    co_return unexpected(std::move(child.error()));
  const json via = json::array({own_server(*client)});
  json child = {{"via", via}};
  if (suggested)
    child["suggested"] = true;
  // The state key is the child's id, so adding a room that is already a child replaces its link
  // instead of making a second one. The whole content is replaced, so an order set earlier is
  // gone.
  auto linked = co_await send_state(*client, space_id, "m.space.child", room_id, std::move(child));
  if (!linked)
    co_return linked;
  json parent = {{"via", via}, {"canonical", true}};
  co_return co_await send_state(*client, room_id, "m.space.parent", space_id, std::move(parent));
}

awaitable<CoreResult> remove_from_space(std::shared_ptr<sdk::client::Client> client,
                                        std::string space_id, std::string room_id) {
  // A state event cannot be deleted, only replaced, so empty content stands for a removed link.
  // `update_space_child` relies on this when it refuses an empty one.
  auto unlinked = co_await send_state(*client, space_id, "m.space.child", room_id, json::object());
  if (!unlinked)
    co_return unlinked;
  // The child link is what makes membership; the room's own pointer back is best effort.
  co_await send_state(*client, room_id, "m.space.parent", space_id, json::object());
  co_return Unit{};
}

awaitable<CoreResult> update_space_child(std::shared_ptr<sdk::client::Client> client,
                                         std::string space_id, std::string room_id,
                                         std::optional<bool> suggested,
                                         std::optional<std::string> order, bool clear_order) {
  // This checks only the form of the id. Whether the client knows the space comes out later, in
  // `send_state`, after the link has been read.
  auto space = client::parse_room_id(space_id);
  if (!space)
    co_return unexpected(std::move(space.error()));
  auto current = co_await sdk::room_actions::fetch_state_request(client->api(), *space,
                                                                 "m.space.child", room_id);
  if (!current)
    co_return unexpected(rpc::core_error_from_http(current.error()));
  if (!*current || !(*current)->is_object() || (*current)->empty())
    co_return unexpected(rpc::CoreError::invalid_id("not a child of this space"));
  // Starting from the stored content keeps `via` and any field this code does not know.
  json content = std::move(**current);
  // A given false is written as false, not removed, unlike in `add_to_space`, which leaves the
  // field out.
  if (suggested)
    content["suggested"] = *suggested;
  // Clearing wins over a given order: with `clear_order` and the order "b" the key is erased. With
  // neither, the stored order stays.
  if (clear_order)
    content.erase("order");
  else if (order)
    content["order"] = *order;
  co_return co_await send_state(*client, space_id, "m.space.child", room_id, std::move(content));
}

}  // namespace halvorsine::spaces
