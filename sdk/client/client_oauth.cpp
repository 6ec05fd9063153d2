// The OAuth 2.0 side of the client: sign-in through the browser with PKCE, the session's
// restore, and revoking its tokens at sign-out.

#include <boost/url/parse.hpp>

#include "sdk/api/account.hpp"
#include "sdk/auth/authorization_server_metadata.hpp"
#include "sdk/auth/oauth_authorization_request.hpp"
#include "sdk/auth/oauth_exchanges.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/client_log.hpp"

namespace halvorsine::sdk::client {
namespace {

// A server URL as the known client ids name it: without a trailing slash.
std::string_view without_trailing_slash(std::string_view url) {
  // A loop, so several slashes go too: "a//" becomes "a". An empty view ends it at once.
  while (url.ends_with('/'))
    url.remove_suffix(1);
  return url;
}

// The first match in the caller's order wins. Both sides are trimmed, so "a/" matches "a"; beyond
// that the comparison is exact, letter case included.
std::optional<std::string> known_client_id(const OAuthLoginRequest& request,
                                           std::string_view server_url) {
  for (const auto& [url, client_id] : request.known_client_ids) {
    if (without_trailing_slash(url) == without_trailing_slash(server_url))
      return client_id;
  }
  return std::nullopt;
}

// The authorization response in the return address's query.
struct AuthorizationResponse {
  // Empty means the parameter was absent or came without a value, which is distinct from an empty
  // value as in "code=".
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};

// `parse_uri` needs an absolute URL with a scheme, so a bare path with a query is refused.
// `params` hands out keys and values with percent-escapes decoded: "a%2Fb" arrives as "a/b".
Expected<AuthorizationResponse, Error> read_authorization_response(const std::string& url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed)
    return unexpected(Error::local("the return address is no URL: " + parsed.error().message()));
  AuthorizationResponse response;
  for (const auto& param : parsed->params()) {
    auto* slot = param.key == "code"                ? &response.code
                 : param.key == "state"             ? &response.state
                 : param.key == "error"             ? &response.error
                 : param.key == "error_description" ? &response.error_description
                                                    : nullptr;
    // The first value of a repeated parameter stays: "code=x&code=y" gives "x", while
    // "code&code=y" gives "y", since the first one has no value.
    if (slot && !*slot && param.has_value)
      *slot = param.value;
  }
  return response;
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<auth::AuthorizationServerMetadata, Error>>
Client::oauth_metadata() {
  // The metadata is kept in `oauth_` after the first successful read; a failed read is not kept,
  // so the next call asks again.
  if (auto known = oauth_->metadata())
    co_return std::move(*known);
  auto read = co_await auth::get_authorization_server_metadata(api_);
  if (!read)
    co_return unexpected(std::move(read.error()));
  oauth_->set_metadata(*read);
  co_return std::move(*read);
}

boost::asio::awaitable<Expected<std::string, Error>> Client::oauth_client_for(
    const OAuthLoginRequest& request, const auth::AuthorizationServerMetadata& metadata) {
  if (auto own = oauth_client_id())
    co_return std::move(*own);
  if (auto known = known_client_id(request, homeserver_.as_string()))
    co_return std::move(*known);
  if (auto known = known_client_id(request, metadata.issuer))
    co_return std::move(*known);
  // Without a registration endpoint a program that has no id yet cannot get one, so the sign-in
  // ends here.
  if (!metadata.registration_endpoint)
    co_return unexpected(
        Error::local("the authorization server offers no registration for this program"));
  client_log().info("registering with the authorization server {}", metadata.issuer);
  co_return co_await auth::register_oauth_client(*http_, *metadata.registration_endpoint,
                                                 request.registration_metadata);
}

boost::asio::awaitable<Expected<OAuthLoginStart, Error>> Client::oauth_login_url(
    OAuthLoginRequest request) {
  auto metadata = co_await oauth_metadata();
  if (!metadata)
    co_return unexpected(std::move(metadata.error()));
  auto client_id = co_await oauth_client_for(request, *metadata);
  if (!client_id)
    co_return unexpected(std::move(client_id.error()));
  auth::AuthorizationParameters parameters;
  parameters.authorization_endpoint = metadata->authorization_endpoint;
  parameters.client_id = *client_id;
  parameters.redirect_uri = request.redirect_uri;
  parameters.prompt_create = request.prompt_create;
  auto authorization = auth::new_authorization_request(parameters);
  if (!authorization)
    co_return unexpected(std::move(authorization.error()));
  client_log().info("starting an OAuth sign-in for device {}", authorization->device_id);
  // The code exchange must repeat the client id and redirect URI used here and present the PKCE
  // verifier, so these wait under the state. The token endpoint is stored with them, which lets
  // finishing do without the metadata.
  oauth_->add_pending(authorization->state, {std::move(*client_id), std::move(request.redirect_uri),
                                             std::move(authorization->code_verifier),
                                             authorization->device_id, metadata->token_endpoint});
  co_return OAuthLoginStart{std::move(authorization->url), std::move(authorization->state)};
}

boost::asio::awaitable<Expected<Unit, Error>> Client::oauth_finish_login(std::string redirect_url,
                                                                         std::string state) {
  // Taken out before anything is checked, so a second answer for the same state finds nothing.
  auto pending = oauth_->take_pending(state);
  if (!pending)
    co_return unexpected(Error::local("no OAuth sign-in waits for this answer"));
  auto response = read_authorization_response(redirect_url);
  if (!response)
    co_return unexpected(std::move(response.error()));
  // Only `error` decides; a description without it is ignored. "error=access_denied" with no
  // description yields a message ending in "access_denied".
  if (response->error) {
    std::string text = "the authorization server refused the sign-in: " + *response->error;
    if (response->error_description)
      text += ": " + *response->error_description;
    co_return unexpected(Error::local(std::move(text)));
  }
  // An absent state compares unequal to every string, so an answer without one is refused like a
  // wrong one.
  if (response->state != state)
    co_return unexpected(Error::local("the answer belongs to another sign-in (state mismatch)"));
  if (!response->code)
    co_return unexpected(Error::local("the answer carries no authorization code"));

  auth::CodeExchange exchange{std::move(*response->code), pending->redirect_uri, pending->client_id,
                              std::move(pending->code_verifier)};
  auto tokens = co_await auth::exchange_authorization_code(*http_, pending->token_endpoint,
                                                           std::move(exchange));
  if (!tokens)
    co_return unexpected(std::move(tokens.error()));
  // Who signed in, asked with the new token before the client takes it as its session.
  authenticator_->set_tokens({tokens->access_token, tokens->refresh_token}, tokens->expires_in);
  auto who = co_await api::whoami(api_);
  // A server that names no device passes: `value_or` puts the pending id in its place. If "ABC" is
  // pending, an answer of "XYZ" fails and an absent one is accepted. On failure the tokens set for
  // this question are dropped again.
  if (!who || who->device_id.value_or(pending->device_id) != pending->device_id) {
    authenticator_->clear_tokens();
    if (!who)
      co_return unexpected(std::move(who.error()));
    co_return unexpected(Error::local("the homeserver answered for another device"));
  }
  SessionMeta meta{who->user_id, pending->device_id};
  client_log().info("signed in by OAuth as {} on device {}", meta.user_id.as_string(),
                    meta.device_id);
  // The client id marks the session as an OAuth one: `revoke_oauth_session` fails without it, and
  // later sign-ins reuse it.
  oauth_->set_client_id(pending->client_id);
  authenticator_->renew_every_unknown_token(true);
  // The tokens can be moved now, since `set_tokens` was given copies. `meta` is copied because the
  // store record is written from it next.
  take_session(meta, {std::move(tokens->access_token), std::move(tokens->refresh_token)},
               tokens->expires_in);
  // The client already has its session, so a failed store record is logged and the sign-in still
  // counts as done.
  if (auto remembered = co_await remember_session(meta); !remembered)
    client_log().warn("the store did not take the session record: {}",
                      remembered.error().message());
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> Client::restore_oauth_session(std::string client_id,
                                                                            MatrixSession session) {
  auto restored = co_await restore_session(std::move(session));
  if (!restored)
    co_return unexpected(std::move(restored.error()));
  // Set only after the restore succeeded, so a refused session leaves the client id and the
  // renewal mode as they were.
  oauth_->set_client_id(std::move(client_id));
  authenticator_->renew_every_unknown_token(true);
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> Client::revoke_oauth_session() {
  // Needs both the tokens and a client id; a homeserver-native session has no client id and stops
  // here.
  auto tokens = authenticator_->tokens();
  const auto client_id = oauth_client_id();
  if (!tokens || !client_id)
    co_return unexpected(Error::local("not signed in"));
  auto metadata = co_await oauth_metadata();
  if (!metadata)
    co_return unexpected(std::move(metadata.error()));
  if (!metadata->revocation_endpoint)
    co_return unexpected(Error::local("the authorization server offers no token revocation"));
  // The refresh token first: with it gone the session cannot come back through a refresh.
  if (tokens->refresh_token) {
    auto revoked =
        co_await auth::revoke_oauth_token(*http_, *metadata->revocation_endpoint, *client_id,
                                          *tokens->refresh_token, "refresh_token");
    if (!revoked)
      co_return unexpected(std::move(revoked.error()));
  }
  // Reached when the refresh token is revoked or there was none; a failure above returns early,
  // before the access token is sent for revocation.
  co_return co_await auth::revoke_oauth_token(*http_, *metadata->revocation_endpoint, *client_id,
                                              tokens->access_token, "access_token");
}
#pragma GCC diagnostic pop

// Taking the request and dropping the result is the whole abort; a later `oauth_finish_login` for
// this state then fails.
void Client::oauth_abort_login(const std::string& state) {
  [[maybe_unused]] auto forgotten = oauth_->take_pending(state);
}

bool Client::oauth_login_pending(const std::string& state) const {
  return oauth_->has_pending(state);
}

}  // namespace halvorsine::sdk::client
