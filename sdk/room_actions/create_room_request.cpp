/*
 * Builds the JSON body for a new room from the request, posts it and reads the room id from the
 * answer. Building the body needs no network and leaves the request untouched, so it can be used
 * apart from sending. An error from the post goes to the caller as it is, and a successful answer
 * still has to yield a room id.
 */
#include "sdk/room_actions/create_room_request.hpp"

#include <nlohmann/json.hpp>

#include "sdk/room_actions/room_id_answer.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

nlohmann::json content_or_empty(const JsonContent& content) {
  return content ? *content : nlohmann::json::object();
}

}  // namespace

nlohmann::json create_room_body(const CreateRoomRequest& request) {
  nlohmann::json body = {{"visibility", request.is_public ? "public" : "private"}};
  // Only presence counts for the optional texts: a name set to "" is sent as an empty `name`,
  // while an unset one leaves the key out.
  if (request.preset)
    body["preset"] = *request.preset;
  if (request.name)
    body["name"] = *request.name;
  if (request.topic)
    body["topic"] = *request.topic;
  if (request.room_alias_name)
    body["room_alias_name"] = *request.room_alias_name;
  if (!request.invite.empty()) {
    nlohmann::json invite = nlohmann::json::array();
    for (const auto& user : request.invite)
      invite.push_back(user.as_string());
    body["invite"] = std::move(invite);
  }
  if (request.room_version)
    body["room_version"] = *request.room_version;
  // The pointer is tested, not the value behind it, so a pointer to an empty object still sends
  // `{}`.
  if (request.creation_content)
    body["creation_content"] = *request.creation_content;
  if (!request.initial_state.empty()) {
    nlohmann::json events = nlohmann::json::array();
    // Each event carries all three keys, even with an empty `state_key`, and the array keeps the
    // order of the vector.
    for (const auto& event : request.initial_state)
      events.push_back({{"type", event.type},
                        {"state_key", event.state_key},
                        {"content", content_or_empty(event.content)}});
    body["initial_state"] = std::move(events);
  }
  if (request.power_level_content_override)
    body["power_level_content_override"] = *request.power_level_content_override;
  if (request.is_direct)
    body["is_direct"] = true;
  return body;
}

boost::asio::awaitable<Expected<ids::RoomId, Error>> create_room_request(
    const api::ApiClient& api, CreateRoomRequest request) {
  auto answer =
      co_await api.post(api::ApiPath("/_matrix/client/v3/createRoom"), create_room_body(request));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return answered_room_id(*answer, "POST /_matrix/client/v3/createRoom");
}

}  // namespace halvorsine::sdk::room_actions
