/*
 * Reads and writes room state, and writes a user's tags and account data for a room. The functions
 * extend one of two base paths, await the client and return its error unchanged, except that
 * reading a single state event turns "not found" into an empty success. Ids, texts and content are
 * taken by value, so the suspended coroutine owns them; only the client is held by reference and
 * must outlive the call.
 */
#include "sdk/room_actions/room_data_requests.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

api::ApiPath room_path(const ids::RoomId& room_id) {
  api::ApiPath path("/_matrix/client/v3/rooms");
  path.segment(room_id.as_string());
  return path;
}

// Base for tags and account data, which belong to one user in one room. The user id comes first,
// then the room id.
api::ApiPath user_room_path(const ids::UserId& user_id, const ids::RoomId& room_id) {
  api::ApiPath path("/_matrix/client/v3/user");
  path.segment(user_id.as_string()).segment("rooms").segment(room_id.as_string());
  return path;
}

// An error without a Matrix part gives a null pointer and counts as a different failure, so a
// local problem is not mistaken for a missing event.
bool is_not_found(const Error& error) {
  const auto* matrix = error.matrix_error();
  return matrix && matrix->errcode == "M_NOT_FOUND";
}

}  // namespace

boost::asio::awaitable<Expected<std::string, Error>> send_state_request(const api::ApiClient& api,
                                                                        ids::RoomId room_id,
                                                                        std::string type,
                                                                        std::string state_key,
                                                                        nlohmann::json content) {
  auto path = room_path(room_id);
  // The order is fixed by the endpoint: event type first, then state key.
  path.segment("state").segment(type).segment(state_key);
  auto answer = co_await api.put(std::move(path), std::move(content));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // The server has accepted the request by now, so a missing id does not mean that the state was
  // left unchanged.
  const std::string* event_id = api::string_field(*answer, "event_id");
  if (!event_id)
    co_return unexpected(api::malformed_answer("PUT /_matrix/client/v3/rooms/{roomId}/state",
                                               "`event_id` is missing"));
  co_return *event_id;
}

boost::asio::awaitable<Expected<std::optional<nlohmann::json>, Error>> fetch_state_request(
    const api::ApiClient& api, ids::RoomId room_id, std::string type, std::string state_key) {
  auto path = room_path(room_id);
  path.segment("state").segment(type).segment(state_key);
  auto answer = co_await api.get(std::move(path));
  if (!answer) {
    // Callers can thus tell "no such event" (success, empty) from "could not find out" (error).
    // Other Matrix error codes stay errors.
    if (is_not_found(answer.error()))
      co_return std::optional<nlohmann::json>();
    co_return unexpected(std::move(answer.error()));
  }
  // Whatever JSON came back is wrapped as present, even an empty object.
  co_return std::optional<nlohmann::json>(std::move(*answer));
}

boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_room_state_request(
    const api::ApiClient& api, ids::RoomId room_id) {
  auto path = room_path(room_id);
  path.segment("state");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  if (!answer->is_array())
    co_return unexpected(api::malformed_answer("GET /_matrix/client/v3/rooms/{roomId}/state",
                                               "the answer is not a list"));
  co_return std::move(*answer);
}

boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_members_request(
    const api::ApiClient& api, ids::RoomId room_id) {
  auto path = room_path(room_id);
  // Filters out only users who left, so banned, invited and knocking users stay in the list beside
  // the joined ones.
  path.segment("members").query("not_membership", "leave");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // `find` gives `end()` on a JSON value that is not an object, so a list or null answer reaches
  // the same error as a missing `chunk`.
  const auto chunk = answer->find("chunk");
  if (!answer->is_object() || chunk == answer->end() || !chunk->is_array())
    co_return unexpected(api::malformed_answer("GET /_matrix/client/v3/rooms/{roomId}/members",
                                               "`chunk` is missing"));
  // Moves the array out of the answer instead of copying the member events.
  co_return std::move(*chunk);
}

boost::asio::awaitable<Expected<Unit, Error>> set_tag_request(const api::ApiClient& api,
                                                              ids::UserId user_id,
                                                              ids::RoomId room_id, std::string tag,
                                                              std::optional<double> order) {
  auto path = user_room_path(user_id, room_id);
  path.segment("tags").segment(tag);
  // Starts as an object so that a tag without an order sends {} and not null; an order of 0.25
  // sends {"order":0.25}.
  nlohmann::json body = nlohmann::json::object();
  // JSON has no text for infinities or NaN: such an order is sent as no order.
  if (order && std::isfinite(*order))
    body["order"] = *order;
  auto answer = co_await api.put(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> remove_tag_request(const api::ApiClient& api,
                                                                 ids::UserId user_id,
                                                                 ids::RoomId room_id,
                                                                 std::string tag) {
  auto path = user_room_path(user_id, room_id);
  path.segment("tags").segment(tag);
  // Unlike the state lookup, a "not found" answer is passed on as an error here.
  auto answer = co_await api.delete_(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> set_room_account_data_request(
    const api::ApiClient& api, ids::UserId user_id, ids::RoomId room_id, std::string type,
    nlohmann::json content) {
  auto path = user_room_path(user_id, room_id);
  path.segment("account_data").segment(type);
  // The content is sent exactly as given and is not merged with what the server holds, so a caller
  // changing one key must supply the others too.
  auto answer = co_await api.put(std::move(path), std::move(content));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::room_actions
