/*
 * Wraps each membership endpoint in one coroutine that builds the path and body, posts them and
 * hands any error on unchanged. Joining is the only request whose answer is read, for the room id;
 * the others treat a successful post as the whole result. Nothing here looks at the stored
 * membership, so the server decides whether an action is allowed.
 */
#include "sdk/room_actions/membership_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/room_actions/room_id_answer.hpp"

namespace halvorsine::sdk::room_actions {

void add_via_servers(api::ApiPath& path, const std::vector<ids::ServerName>& via) {
  // Both names get the full list: for a.example and b.example the query has two `via` and two
  // `server_name` entries, each in the given order.
  for (const auto& server : via)
    path.query("via", server.as_string());
  for (const auto& server : via)
    path.query("server_name", server.as_string());
}

boost::asio::awaitable<Expected<ids::RoomId, Error>> join_room_request(
    const api::ApiClient& api, std::string room_id_or_alias, std::vector<ids::ServerName> via) {
  api::ApiPath path("/_matrix/client/v3/join");
  path.segment(room_id_or_alias);
  add_via_servers(path, via);
  // Joining needs no fields, but the post still carries a JSON object.
  auto answer = co_await api.post(std::move(path), nlohmann::json::object());
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // When joining by alias, this is where the caller learns the id of the room behind it.
  co_return answered_room_id(*answer, "POST /_matrix/client/v3/join");
}

boost::asio::awaitable<Expected<Unit, Error>> leave_room_request(const api::ApiClient& api,
                                                                 ids::RoomId room_id) {
  // Leaving a joined room and rejecting an invite are the same call; the server tells them apart
  // by the user's membership.
  auto answer = co_await api.post(
      api::ApiPath("/_matrix/client/v3/rooms").segment(room_id.as_string()).segment("leave"),
      nlohmann::json::object());
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> invite_user_request(const api::ApiClient& api,
                                                                  ids::RoomId room_id,
                                                                  ids::UserId user_id) {
  nlohmann::json body = {{"user_id", user_id.as_string()}};
  auto answer = co_await api.post(
      api::ApiPath("/_matrix/client/v3/rooms").segment(room_id.as_string()).segment("invite"),
      std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> remove_user_request(
    const api::ApiClient& api, Removal removal, ids::RoomId room_id, ids::UserId user_id,
    std::optional<std::string> reason) {
  nlohmann::json body = {{"user_id", user_id.as_string()}};
  // Presence is tested before the move, so an unset reason leaves the key out altogether.
  if (reason)
    body["reason"] = std::move(*reason);
  // Kick and ban share the body and differ only in the last path segment. Every value other than
  // `kick` is sent as a ban, so a new `Removal` value needs its own case here.
  auto answer = co_await api.post(api::ApiPath("/_matrix/client/v3/rooms")
                                      .segment(room_id.as_string())
                                      .segment(removal == Removal::kick ? "kick" : "ban"),
                                  std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::room_actions
