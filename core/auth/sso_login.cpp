/*
 * Runs single sign-on in two halves. The first builds the client, asks for the server's versions
 * and packs the redirect URL and the client into a pending login; the second reads the login token
 * from the returned redirect and signs a client in with it.
 */
#include "core/auth/sso_login.hpp"

#include "core/client/build_client.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/rpc/objects.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/api/sso_redirect.hpp"

namespace halvorsine::auth {

boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, rpc::CoreError>> start_sso_login(
    std::string homeserver, records::StoreConfig store, std::string redirect_uri,
    std::optional<std::string> provider_id) {
  auto client = co_await client::build_client(std::move(homeserver), std::move(store));
  if (!client)
    co_return unexpected(std::move(client.error()));
  auto versions = co_await sdk::api::get_supported_versions((*client)->api());
  if (!versions)
    co_return unexpected(rpc::core_error_from_sdk(versions.error()));
  // Must come before the client is moved into the pending state, because the homeserver is read
  // from it here.
  std::string url =
      sdk::api::sso_redirect_url((*client)->homeserver(), *versions, provider_id, redirect_uri);
  PendingSignIn pending{std::move(url), std::nullopt, std::move(*client)};
  co_return rpc::new_pending_login(std::move(pending));
}

std::optional<std::string> login_token_of(boost::urls::url_view redirect) {
  boost::urls::encoding_opts form_decoding;
  // Without this option "+" would stay a plus sign; percent escapes are decoded either way, so
  // "a%2Bb" still gives "a+b".
  form_decoding.space_as_plus = true;
  for (const auto& param : redirect.params(form_decoding)) {
    if (param.key == "loginToken")
      return param.value;
  }
  return std::nullopt;
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> finish_sso_login(
    sdk::client::Client& client, boost::urls::url_view redirect, std::string device_name) {
  // An empty "loginToken=" gives an empty string, not none, so it passes the check below and goes
  // on to `login_token`.
  auto token = login_token_of(redirect);
  if (!token)
    co_return unexpected(rpc::CoreError::sdk("the redirect carries no login token"));
  auto signed_in = co_await client.login_token(std::move(*token), std::move(device_name));
  if (!signed_in)
    co_return unexpected(rpc::CoreError::sdk(signed_in.error().message()));
  co_return Unit{};
}

}  // namespace halvorsine::auth
