/*
 * Makes two unauthenticated GET requests, for the supported versions and for the discovery
 * document, and turns the JSON answers into typed results. Each coroutine returns early when the
 * call fails and otherwise hands the JSON to its read function, which checks the shape before
 * copying values out. Failures of the discovery request also pass through classify_failure, so
 * that a caller can tell a missing document from a broken one or a failed request.
 */
#include "sdk/api/discovery.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

constexpr std::string_view kVersions = "GET /_matrix/client/versions";
constexpr std::string_view kWellKnown = "GET /.well-known/matrix/client";
constexpr unsigned kNotFound = 404;

// Strict about versions and lenient about features: one version that is not text fails the whole
// answer, while a feature such as "odd":"yes" is skipped and the rest is kept.
Expected<SupportedVersions, Error> read_versions(const json& answer) {
  const auto versions = answer.is_object() ? answer.find("versions") : answer.end();
  if (!answer.is_object() || versions == answer.end() || !versions->is_array()) {
    return unexpected(malformed_answer(kVersions, "no list of `versions`"));
  }
  SupportedVersions result;
  for (const auto& version : *versions) {
    if (!version.is_string())
      return unexpected(malformed_answer(kVersions, "a version is not text"));
    result.versions.push_back(version.get<std::string>());
  }
  if (const json* features = object_field(answer, "unstable_features")) {
    for (const auto& [name, enabled] : features->items()) {
      if (enabled.is_boolean())
        result.unstable_features.emplace(name, enabled.get<bool>());
    }
  }
  return result;
}

WellKnownFailure invalid_document(std::string_view problem) {
  return {WellKnownFailure::Kind::invalid, malformed_answer(kWellKnown, problem)};
}

WellKnownFailure classify_failure(Error error) {
  // Both pointers look into error, so the status is read out before error is moved into the
  // result. An error without an HTTP status, such as a transport failure, counts as 0 and ends as
  // request_failed.
  const auto* matrix = error.matrix_error();
  const auto* other = std::get_if<OtherErrorResponse>(&error.kind());
  const unsigned status = matrix ? matrix->status : other ? other->status : 0;
  if (status == kNotFound)
    return {WellKnownFailure::Kind::not_found, std::move(error)};
  // A success status whose body is not JSON: the document came but cannot be read.
  if (status >= 200 && status < 300)
    return {WellKnownFailure::Kind::invalid, std::move(error)};
  return {WellKnownFailure::Kind::request_failed, std::move(error)};
}

Expected<ClientWellKnown, WellKnownFailure> read_well_known(const json& answer) {
  if (!answer.is_object())
    return unexpected(invalid_document("not a JSON object"));
  const json* homeserver = object_field(answer, "m.homeserver");
  const std::string* base_url = homeserver ? string_field(*homeserver, "base_url") : nullptr;
  if (!base_url)
    return unexpected(invalid_document("no m.homeserver base_url"));
  auto url = parse_homeserver_url(*base_url);
  if (!url)
    return unexpected(invalid_document("the m.homeserver base_url is unusable: " + url.error()));

  ClientWellKnown result{std::move(*url), std::nullopt};
  // contains separates an absent m.identity_server, which is allowed, from one that is present
  // without a base_url text, which makes the whole document invalid. Its URL is copied as text
  // and, unlike the homeserver's, not parsed.
  if (answer.contains("m.identity_server")) {
    const json* identity = object_field(answer, "m.identity_server");
    const std::string* identity_url = identity ? string_field(*identity, "base_url") : nullptr;
    if (!identity_url)
      return unexpected(invalid_document("no m.identity_server base_url"));
    result.identity_server_url = *identity_url;
  }
  return result;
}

}  // namespace

boost::asio::awaitable<Expected<SupportedVersions, Error>> get_supported_versions(
    const ApiClient& api) {
  auto answer = co_await api.get(ApiPath("/_matrix/client/versions"), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_versions(*answer);
}

HomeserverUrl discovery_base_url(const ids::ServerName& server_name, bool plain_http) {
  const std::string scheme = plain_http ? "http://" : "https://";
  // A valid server name's host always makes a valid URL.
  return *parse_homeserver_url(scheme + std::string(server_name.host()) + "/");
}

boost::asio::awaitable<Expected<ClientWellKnown, WellKnownFailure>> get_client_well_known(
    const ApiClient& api) {
  auto answer = co_await api.get(ApiPath("/.well-known/matrix/client"), Access::none);
  if (!answer)
    co_return unexpected(classify_failure(std::move(answer.error())));
  co_return read_well_known(*answer);
}

}  // namespace halvorsine::sdk::api
