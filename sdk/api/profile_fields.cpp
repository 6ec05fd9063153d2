/*
 * Reads a user's profile and writes or removes single fields of it. Removal tries a real deletion
 * first and falls back to writing null through set_profile_field when the server turns out not to
 * know deletion; the avatar setter picks between writing and removing. The functions are
 * coroutines that hold their arguments by reference, so the caller keeps the client, user id and
 * strings alive until the awaitable has finished.
 */
#include "sdk/api/profile_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

ApiPath field_path(const ids::UserId& user_id, const std::string& field) {
  return std::move(ApiPath("/_matrix/client/v3/profile").segment(user_id.as_string()))
      .segment(field);
}

// Servers from before field deletion answer an unknown method or endpoint.
bool deletion_unknown(const Error& error) {
  // A Matrix error counts by its errcode or its status, so M_UNRECOGNIZED with status 400 matches,
  // while M_FORBIDDEN with 403 does not.
  if (const auto* matrix = error.matrix_error())
    return matrix->errcode == "M_UNRECOGNIZED" || matrix->status == 404 || matrix->status == 405;
  // An error answer that is not a Matrix error has no errcode, so the status alone decides; a
  // failure without an answer gives false.
  const auto* other = std::get_if<OtherErrorResponse>(&error.kind());
  return other && (other->status == 404 || other->status == 405);
}

}  // namespace

boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_profile(const ApiClient& api,
                                                                      const ids::UserId& user_id) {
  co_return co_await api.get(ApiPath("/_matrix/client/v3/profile").segment(user_id.as_string()));
}

boost::asio::awaitable<Expected<Unit, Error>> set_profile_field(const ApiClient& api,
                                                                const ids::UserId& user_id,
                                                                const std::string& field,
                                                                nlohmann::json value) {
  nlohmann::json body = nlohmann::json::object();
  body[field] = std::move(value);
  auto answer = co_await api.put(field_path(user_id, field), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> delete_profile_field(const ApiClient& api,
                                                                   const ids::UserId& user_id,
                                                                   const std::string& field) {
  auto deleted = co_await api.delete_(field_path(user_id, field));
  if (deleted)
    co_return Unit{};
  // Other failures, such as a 403, go back as they are and no second request is made.
  if (!deletion_unknown(deleted.error()))
    co_return unexpected(std::move(deleted.error()));
  // The nullptr becomes JSON null, and the outcome of this write replaces the deletion's error.
  co_return co_await set_profile_field(api, user_id, field, nullptr);
}

boost::asio::awaitable<Expected<Unit, Error>> set_own_avatar(
    const ApiClient& api, const ids::UserId& user_id, const std::optional<std::string>& url) {
  if (!url)
    co_return co_await delete_profile_field(api, user_id, "avatar_url");
  co_return co_await set_profile_field(api, user_id, "avatar_url", *url);
}

}  // namespace halvorsine::sdk::api
