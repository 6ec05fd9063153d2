/*
 * Turns typed text into a homeserver URL with at most two requests, tried in order. A text that
 * parses as a server name is first looked up through its discovery document, and a failure there
 * is kept rather than returned, so that the name can still be tried as a homeserver itself. Both
 * paths then share the supported-versions check. The helpers clean the text and turn the kept
 * failures into one `BuildError`.
 */
#include "sdk/client/homeserver_resolution.hpp"

#include "sdk/api/api_client.hpp"
#include "sdk/api/discovery.hpp"

namespace halvorsine::sdk::client {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos)
    return {};
  const auto end = text.find_last_not_of(kSpace);
  return text.substr(start, end - start + 1);
}

// The text without its scheme and trailing slashes: the server name it may be.
std::string_view server_name_part(std::string_view text) {
  if (text.starts_with(kHttp))
    text.remove_prefix(kHttp.size());
  else if (text.starts_with(kHttps))
    text.remove_prefix(kHttps.size());
  while (!text.empty() && text.back() == '/')
    text.remove_suffix(1);
  return text;
}

BuildError failure(BuildError::Kind kind, std::string description) {
  return BuildError{kind, Error::local(std::move(description))};
}

BuildError discovery_failure(const api::WellKnownFailure& failure,
                             const ids::ServerName& server_name, const std::string& fallback) {
  const std::string subject = "the discovery document of " + server_name.as_string();
  switch (failure.kind) {
    case api::WellKnownFailure::Kind::invalid:
      return client::failure(BuildError::Kind::discovery_unreadable,
                             subject + " is invalid: " + failure.error.message());
    case api::WellKnownFailure::Kind::not_found:
      return client::failure(
          BuildError::Kind::discovery_failed,
          server_name.as_string() + " publishes no discovery document; " + fallback);
    case api::WellKnownFailure::Kind::request_failed:
      break;
  }
  return client::failure(
      BuildError::Kind::discovery_failed,
      subject + " could not be fetched (" + failure.error.message() + "); " + fallback);
}

}  // namespace

// `text` and `locate` are not copied and are still used after the first suspension, so what they
// refer to must outlive the awaited coroutine.
boost::asio::awaitable<Expected<ResolvedHomeserver, BuildError>> resolve_homeserver(
    std::shared_ptr<http::HttpClient> http, std::string_view text, const DiscoveryLocator& locate) {
  const std::string_view trimmed = trim(text);
  const bool plain_http = trimmed.starts_with(kHttp);
  auto server_name = ids::parse_server_name(server_name_part(trimmed));

  // Set only when a server name was parsed and its document gave no homeserver. The error path
  // below relies on this when it reads `*server_name`.
  std::optional<api::WellKnownFailure> discovery;
  std::string candidate(trimmed);
  if (server_name) {
    const api::ApiClient discovery_api(http, locate(*server_name, plain_http));
    auto document = co_await api::get_client_well_known(discovery_api);
    if (document)
      co_return ResolvedHomeserver{std::move(document->homeserver), std::move(*server_name)};
    discovery = std::move(document.error());
    candidate = std::string(plain_http ? kHttp : kHttps) + server_name->as_string();
  }

  auto url = api::parse_homeserver_url(candidate);
  // Why the direct try failed, replaced below if the URL parses but its request fails.
  std::string fallback = candidate + " is no homeserver URL";
  if (url) {
    const api::ApiClient api(http, *url);
    auto versions = co_await api::get_supported_versions(api);
    if (versions)
      co_return ResolvedHomeserver{std::move(*url), std::nullopt};
    fallback = url->as_string() + " does not answer as a homeserver: " + versions.error().message();
  }

  // The order picks the error: a discovery failure outranks a failed direct try, whose reason is
  // passed along as `fallback`.
  if (discovery)
    co_return unexpected(discovery_failure(*discovery, *server_name, fallback));
  if (url)
    co_return unexpected(failure(BuildError::Kind::unreachable, std::move(fallback)));
  // Here `url` is known to hold an error, so `url.error()` may be read.
  co_return unexpected(
      failure(BuildError::Kind::invalid_server,
              "\"" + std::string(trimmed) +
                  "\" is neither a server name nor a homeserver URL: " + url.error()));
}

}  // namespace halvorsine::sdk::client
