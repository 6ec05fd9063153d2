/*
 * Prepares a browser sign-in: it builds the client, derives the registration document from the
 * redirect, and asks the client for the authorization URL. The redirect is used in two forms, a
 * registered one that may lack its port and the full one in the request. The client, the URL and
 * the state end up together in the pending login, since the sign-in must be finished by the client
 * that started it.
 */
#include "core/auth/oauth_login.hpp"

#include "core/auth/absolute_url.hpp"
#include "core/auth/oauth_client_metadata.hpp"
#include "core/client/build_client.hpp"
#include "core/rpc/objects.hpp"

namespace halvorsine::auth {
namespace {

// The entries whose key is an absolute URL and whose value is a text; the rest is dropped.
std::vector<std::pair<std::string, std::string>> usable_client_ids(
    const std::optional<records::SharedJson>& known) {
  std::vector<std::pair<std::string, std::string>> usable;
  // Absent or non-object input gives an empty list, not an error, so a damaged record of ids does
  // not prevent sign-in.
  if (!known || !(*known)->is_object())
    return usable;
  for (const auto& [key, value] : (*known)->items()) {
    auto url = parse_absolute_url(key);
    if (url && value.is_string())
      usable.emplace_back(std::string(url->buffer()), value.get<std::string>());
  }
  return usable;
}

}  // namespace

boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, rpc::CoreError>> start_oauth_login(
    std::string homeserver, records::StoreConfig store, std::string redirect_uri,
    records::AppInfo app, bool create_account,
    std::optional<records::SharedJson> known_client_ids) {
  auto client = co_await client::build_client(std::move(homeserver), std::move(store));
  if (!client)
    co_return unexpected(std::move(client.error()));
  // Parsed only after the client has been built, so a bad redirect is reported once the homeserver
  // and store have succeeded.
  auto redirect = parse_absolute_url(redirect_uri);
  if (!redirect)
    co_return unexpected(std::move(redirect.error()));
  auto registration = redirect_registration(*redirect);
  // Moves only the URL out of `registration`; its `type` is still read on the next line.
  std::vector<OAuthGrant> grants{AuthorizationCodeGrant{{std::move(registration.registered)}}};
  auto metadata = oauth_client_metadata(app, registration.type, grants);
  if (!metadata)
    co_return unexpected(std::move(metadata.error()));

  sdk::client::OAuthLoginRequest request{std::string(redirect->buffer()), std::move(*metadata),
                                         usable_client_ids(known_client_ids), create_account};
  auto started = co_await (*client)->oauth_login_url(std::move(request));
  if (!started)
    co_return unexpected(rpc::CoreError::sdk(started.error().message()));
  // From here the pending login owns the client; on the earlier failures it is released with this
  // coroutine.
  PendingSignIn pending{started->url, std::move(started->state), std::move(*client)};
  co_return rpc::new_pending_login(std::move(pending));
}

}  // namespace halvorsine::auth
