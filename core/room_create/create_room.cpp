/*
 * Runs a room creation as a fixed sequence: build the request, check the parent space, create the
 * room, then link it from the space. The order matters because the first two steps can still
 * refuse while no room exists. The own server name is worked out once and serves both the parent
 * link inside the request and the child link sent at the end.
 */
#include "core/room_create/create_room.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/room_create/create_room_request.hpp"
#include "core/room_create/parent_space_check.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_data_requests.hpp"

namespace halvorsine::room_create {
namespace {

using boost::asio::awaitable;

std::optional<std::string> own_server(const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    return std::nullopt;
  return std::string(own->server_name());
}

// The space's link to its new child.
awaitable<Expected<Unit, rpc::CoreError>> link_child(const sdk::client::Client& client,
                                                     const std::string& parent_id,
                                                     const sdk::ids::RoomId& child,
                                                     const std::optional<std::string>& server) {
  auto parent = client::parse_room_id(parent_id);
  if (!parent)
    co_return unexpected(std::move(parent.error()));
  // With the server "example.org" the content is {"via": ["example.org"]}; without one `via` is
  // still present, as an empty array.
  nlohmann::json link = {
      {"via", server ? nlohmann::json::array({*server}) : nlohmann::json::array()}};
  // The child's id is the state key, so each child has its own event in the space, and sending
  // again for the same child replaces its link.
  auto sent = co_await sdk::room_actions::send_state_request(
      client.api(), std::move(*parent), "m.space.child", child.as_string(), std::move(link));
  if (!sent)
    co_return unexpected(rpc::core_error_from_http(sent.error()));
  co_return Unit{};
}

}  // namespace

// Both parameters are taken by value, so the coroutine frame owns them across its suspensions; the
// references handed to the awaited helpers point into that frame.
awaitable<Expected<std::string, rpc::CoreError>> create_room(
    std::shared_ptr<sdk::client::Client> client, records::CreateRoomOptions options) {
  const auto server = own_server(*client);
  auto request = build_create_room_request(options, server);
  if (!request)
    co_return unexpected(std::move(request.error()));
  if (options.parent_space_id) {
    auto allowed = co_await check_parent_space(*client, *options.parent_space_id);
    if (!allowed)
      co_return unexpected(std::move(allowed.error()));
  }
  auto created = co_await sdk::room_actions::create_room_request(client->api(), std::move(*request));
  if (!created)
    co_return unexpected(rpc::core_error_from_http(created.error()));
  if (options.parent_space_id) {
    auto linked = co_await link_child(*client, *options.parent_space_id, *created, server);
    if (!linked)
      co_return unexpected(std::move(linked.error()));
  }
  co_return created->as_string();
}

}  // namespace halvorsine::room_create
