/*
 * Reads and writes presence through one shared path, with the user id as a single segment. Reading
 * is lenient: once the request has succeeded, odd fields do not make it fail.
 */
#include "sdk/api/presence.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

ApiPath status_path(const ids::UserId& user_id) {
  return std::move(ApiPath("/_matrix/client/v3/presence").segment(user_id.as_string()))
      .segment("status");
}

}  // namespace

boost::asio::awaitable<Expected<PresenceAnswer, Error>> get_presence(const ApiClient& api,
                                                                     const ids::UserId& user_id) {
  auto answer = co_await api.get(status_path(user_id));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // A missing or mistyped field keeps its default, so `presence` may come back empty and callers
  // must cope with that.
  PresenceAnswer presence;
  if (const auto* state = string_field(*answer, "presence"))
    presence.presence = *state;
  presence.last_active_ago = unsigned_field(*answer, "last_active_ago");
  // The type is checked first because get<bool> throws on anything else; a `currently_active` of
  // "yes" stays false.
  if (const auto active = answer->find("currently_active");
      active != answer->end() && active->is_boolean())
    presence.currently_active = active->get<bool>();
  if (const auto* message = string_field(*answer, "status_msg"))
    presence.status_msg = *message;
  co_return presence;
}

boost::asio::awaitable<Expected<Unit, Error>> put_presence(
    const ApiClient& api, const ids::UserId& user_id, const std::string& state,
    const std::optional<std::string>& status_msg) {
  nlohmann::json body = {{"presence", state}};
  if (status_msg)
    body["status_msg"] = *status_msg;
  // Only success or failure matters here; the answer's content is dropped.
  auto answer = co_await api.put(status_path(user_id), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::api
