/*
 * Sets the avatar with one PUT, or removes it with a DELETE that falls back to a PUT of null when
 * the server seems not to know deletion. Any other failed deletion is returned at once.
 */
#include "sdk/api/own_avatar.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

ApiPath avatar_path(const ids::UserId& user_id) {
  return std::move(ApiPath("/_matrix/client/v3/profile").segment(user_id.as_string()))
      .segment("avatar_url");
}

// Servers from before field deletion answer an unknown method or endpoint.
bool deletion_unknown(const Error& error) {
  const auto* matrix = error.matrix_error();
  // The status counts whatever the errcode, so any 404 leads to the fallback.
  if (matrix)
    return matrix->errcode == "M_UNRECOGNIZED" || matrix->status == 404 || matrix->status == 405;
  const auto* other = std::get_if<OtherErrorResponse>(&error.kind());
  return other && (other->status == 404 || other->status == 405);
}

}  // namespace

boost::asio::awaitable<Expected<Unit, Error>> set_own_avatar(
    const ApiClient& api, const ids::UserId& user_id, const std::optional<std::string>& url) {
  if (!url) {
    auto deleted = co_await api.delete_(avatar_path(user_id));
    if (deleted)
      co_return Unit{};
    if (!deletion_unknown(deleted.error()))
      co_return unexpected(std::move(deleted.error()));
  }
  // Reached with a URL, or without one after an unsupported deletion, where the body is
  // {"avatar_url": null}.
  nlohmann::json body = {{"avatar_url", url ? nlohmann::json(*url) : nlohmann::json(nullptr)}};
  auto answer = co_await api.put(avatar_path(user_id), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::api
