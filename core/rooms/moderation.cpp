/*
 * Removes members and changes a room's name or topic. Removal goes out as a membership request,
 * while name and topic each build a state content and share send_state, which looks up the room
 * and sends the event. Nothing is sent when the room lookup fails.
 */
#include "core/rooms/moderation.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_state_actions.hpp"

namespace halvorsine::rooms {
namespace {

using boost::asio::awaitable;

// Takes its arguments by value, so they live in this coroutine's own frame and the setters can
// move theirs in. The content is sent as the caller built it.
awaitable<CoreResult> send_state(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                                 std::string type, nlohmann::json content) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto sent = co_await sdk::room_actions::send_room_state(*client, **room, std::move(type),
                                                          std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

}  // namespace

awaitable<CoreResult> remove_member(std::shared_ptr<sdk::client::Client> client,
                                    sdk::room_actions::Removal removal, std::string room_id,
                                    std::string user_id, std::optional<std::string> reason) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // Parsed before the request, so a malformed user id costs no round trip.
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  // `removal` is handed on unread: it alone tells the request which kind of removal is meant, and
  // the steps here are the same for each kind.
  auto done = co_await sdk::room_actions::remove_user_request(
      client->api(), removal, (*room)->room_id(), std::move(*user), std::move(reason));
  co_return done_or_error(done);
}

awaitable<CoreResult> set_room_name(std::shared_ptr<sdk::client::Client> client,
                                    std::string room_id, std::string name) {
  // Starts as an object, so the content is {"name": ""} even for an empty name.
  nlohmann::json content = nlohmann::json::object();
  content["name"] = std::move(name);
  co_return co_await send_state(std::move(client), std::move(room_id), "m.room.name",
                                std::move(content));
}

awaitable<CoreResult> set_room_topic(std::shared_ptr<sdk::client::Client> client,
                                     std::string room_id, std::string topic) {
  // Built before the room is looked up; if the lookup in send_state then fails, the content is
  // simply dropped.
  auto content = sdk::room_actions::plain_topic_content(topic);
  co_return co_await send_state(std::move(client), std::move(room_id), "m.room.topic",
                                std::move(content));
}

}  // namespace halvorsine::rooms
