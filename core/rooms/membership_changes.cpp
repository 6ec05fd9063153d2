/*
 * Carries out membership actions for a client and reports their failures as CoreError. Joining
 * starts from a text, which is checked locally and sent with the usable via servers. The other
 * actions start from a room that find_room must return, and end with its error otherwise. Each
 * coroutine holds its own share of the client, which keeps the client alive while a request is
 * pending.
 */
#include "core/rooms/membership_changes.hpp"

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/room_actions/membership_actions.hpp"
#include "sdk/room_actions/membership_requests.hpp"

namespace halvorsine::rooms {
namespace {

using boost::asio::awaitable;

// The text checked as a room id or, with a leading '#', as an alias.
Expected<std::string, rpc::CoreError> room_id_or_alias(const std::string& text) {
  // The first character picks the parser, so a malformed alias reports the alias parser's error
  // and not a room id error.
  if (text.starts_with('#')) {
    auto alias = sdk::ids::parse_room_alias(text);
    if (!alias)
      return unexpected(rpc::CoreError::invalid_id(std::move(alias.error())));
    return alias->as_string();
  }
  if (!text.starts_with('!'))
    return unexpected(rpc::CoreError::invalid_id("neither a room id nor a room alias"));
  auto id = sdk::ids::parse_room_id(text);
  if (!id)
    return unexpected(rpc::CoreError::invalid_id(std::move(id.error())));
  return id->as_string();
}

// An absent list, an empty one and one without a valid name all give an empty result, so a bad via
// server does not stop a join.
std::vector<sdk::ids::ServerName> valid_servers(
    const std::optional<std::vector<std::string>>& via) {
  std::vector<sdk::ids::ServerName> servers;
  if (!via)
    return servers;
  for (const auto& text : *via) {
    if (auto server = sdk::ids::parse_server_name(text))
      servers.push_back(std::move(*server));
  }
  return servers;
}

}  // namespace

awaitable<Expected<std::string, rpc::CoreError>> join_room(
    std::shared_ptr<sdk::client::Client> client, std::string text,
    std::optional<std::vector<std::string>> via) {
  // Checked before anything is awaited, so a bad text ends here without a request.
  auto target = room_id_or_alias(text);
  if (!target)
    co_return unexpected(std::move(target.error()));
  auto servers = valid_servers(via);
  auto joined = co_await sdk::room_actions::join_room_request(client->api(), std::move(*target),
                                                              std::move(servers));
  if (!joined)
    co_return unexpected(rpc::core_error_from_sdk(joined.error()));
  co_return joined->as_string();
}

awaitable<CoreResult> leave_room(std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // `room` stays in the coroutine's frame, so the reference passed here holds until the action has
  // finished. The first star opens the Expected, the second what it contains.
  auto left = co_await sdk::room_actions::leave_room(*client, **room);
  co_return done_or_error(left);
}

awaitable<CoreResult> accept_invite(std::shared_ptr<sdk::client::Client> client,
                                    std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // Works on a room that find_room returned, whereas join_room takes any id or alias and looks
  // nothing up.
  auto joined = co_await sdk::room_actions::accept_invite(*client, **room);
  co_return done_or_error(joined);
}

awaitable<Expected<records::InviteInfo, rpc::CoreError>> invite_info(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto details = co_await sdk::room_actions::invite_details(*client, **room);
  if (!details)
    co_return unexpected(rpc::core_error_from_sdk(details.error()));
  records::InviteInfo info;
  info.inviter_id = std::move(details->inviter_id);
  // The inviter's profile may be missing. The id is then still reported, while name and avatar
  // keep the record's initial values.
  if (details->inviter) {
    info.inviter_name = std::move(details->inviter->display_name);
    info.inviter_avatar = std::move(details->inviter->avatar_url);
  }
  info.timestamp = details->timestamp;
  co_return info;
}

awaitable<CoreResult> invite_user(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                                  std::string user_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The user id is checked after the room, so when both are wrong the caller gets the room's
  // error. Neither case sends an invite.
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  auto invited = co_await sdk::room_actions::invite_user_request(client->api(), (*room)->room_id(),
                                                                 std::move(*user));
  co_return done_or_error(invited);
}

}  // namespace halvorsine::rooms
