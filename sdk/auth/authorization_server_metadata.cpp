/*
 * Fetches the authorization server's metadata from the homeserver, at the stable path first and at
 * the unstable one if the first is unknown. Whichever answer succeeds goes through
 * `read_metadata`, which insists on three fields and leaves the others empty when they are not
 * given.
 */
#include "sdk/auth/authorization_server_metadata.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::auth {
namespace {

// Names the request in malformed-answer errors; it shows the stable path even when the unstable
// one gave the answer.
constexpr std::string_view kMetadata = "GET /_matrix/client/v1/auth_metadata";

bool is_unknown_endpoint(const Error& error) {
  // With a Matrix error body, any 404 counts whatever its code, and M_UNRECOGNIZED counts under
  // any status. A 405 with another code does not, although a 405 without such a body does.
  const auto* matrix = error.matrix_error();
  if (matrix)
    return matrix->errcode == "M_UNRECOGNIZED" || matrix->status == 404;
  const auto* other = std::get_if<OtherErrorResponse>(&error.kind());
  return other && (other->status == 404 || other->status == 405);
}

// The texts of an array member; other elements, or another type, give none.
std::vector<std::string> strings_at(const nlohmann::json& answer, const char* key) {
  std::vector<std::string> texts;
  if (const auto list = answer.find(key); list != answer.end() && list->is_array()) {
    for (const auto& element : *list) {
      if (element.is_string())
        texts.push_back(element.get<std::string>());
    }
  }
  return texts;
}

Expected<AuthorizationServerMetadata, Error> read_metadata(const nlohmann::json& answer) {
  const std::string* issuer = api::string_field(answer, "issuer");
  const std::string* authorization = api::string_field(answer, "authorization_endpoint");
  const std::string* token = api::string_field(answer, "token_endpoint");
  if (!issuer || !authorization || !token) {
    return unexpected(api::malformed_answer(
        kMetadata, "`issuer`, `authorization_endpoint` or `token_endpoint` is missing"));
  }
  // The values are matched to the members by position. The first three are all strings, so a
  // changed order here or in the struct would still compile but mix them up.
  AuthorizationServerMetadata metadata{*issuer, *authorization, *token, {}, {}, {}};
  metadata.grant_types_supported = strings_at(answer, "grant_types_supported");
  if (const std::string* account = api::string_field(answer, "account_management_uri"))
    metadata.account_management_uri = *account;
  metadata.account_management_actions_supported =
      strings_at(answer, "account_management_actions_supported");
  if (const std::string* registration = api::string_field(answer, "registration_endpoint"))
    metadata.registration_endpoint = *registration;
  if (const std::string* revocation = api::string_field(answer, "revocation_endpoint"))
    metadata.revocation_endpoint = *revocation;
  return metadata;
}

}  // namespace

boost::asio::awaitable<Expected<AuthorizationServerMetadata, Error>>
get_authorization_server_metadata(const api::ApiClient& api) {
  // `api` is held by reference across both requests, so it must outlive this coroutine.
  auto answer =
      co_await api.get(api::ApiPath("/_matrix/client/v1/auth_metadata"), api::Access::none);
  if (!answer && is_unknown_endpoint(answer.error())) {
    // Replaces the first failure, so when both paths fail the caller gets the unstable path's
    // error.
    answer =
        co_await api.get(api::ApiPath("/_matrix/client/unstable/org.matrix.msc2965/auth_metadata"),
                         api::Access::none);
  }
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_metadata(*answer);
}

}  // namespace halvorsine::sdk::auth
