/*
 * Builds a client for the typed server and questions it step by step to fill one `ServerInfo`. The
 * OAuth metadata comes first, because it decides whether the QR question is worth asking and
 * whether a failed read of the login types can be tolerated. Only a failed build, or the lack of
 * both OAuth metadata and login types, ends in an error.
 */
#include "core/auth/discover.hpp"

#include <algorithm>
#include <boost/asio/this_coro.hpp>

#include "core/auth/sign_in_methods.hpp"
#include "core/client/build_client.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/api/login.hpp"
#include "sdk/auth/authorization_server_metadata.hpp"

namespace halvorsine::auth {
namespace {

constexpr std::string_view kDeviceCodeGrant = "urn:ietf:params:oauth:grant-type:device_code";
constexpr std::string_view kQrLoginFeature = "org.matrix.msc4108";

bool offers_device_code(const sdk::auth::AuthorizationServerMetadata& metadata) {
  const auto& grants = metadata.grant_types_supported;
  return std::find(grants.begin(), grants.end(), kDeviceCodeGrant) != grants.end();
}

boost::asio::awaitable<bool> offers_qr_login(const sdk::api::ApiClient& api) {
  const auto versions = co_await sdk::api::get_supported_versions(api);
  // A failed request counts as no support, so QR sign-in is withheld without failing the whole
  // discovery.
  if (!versions)
    co_return false;
  const auto feature = versions->unstable_features.find(std::string(kQrLoginFeature));
  // The feature must be listed and also be true; a server may list it as false.
  co_return feature != versions->unstable_features.end() && feature->second;
}

}  // namespace

boost::asio::awaitable<Expected<records::ServerInfo, rpc::CoreError>> discover(std::string server) {
  auto builder = client::new_client_builder(co_await boost::asio::this_coro::executor);
  builder.server_name_or_homeserver_url(std::move(server));
  auto built = co_await builder.build();
  if (!built) {
    if (built.error().kind == sdk::client::BuildError::Kind::discovery_unreadable)
      co_return unexpected(rpc::CoreError::well_known_invalid());
    co_return unexpected(rpc::CoreError::homeserver(built.error().message()));
  }
  // Refers into `built`, which stays alive in the coroutine for all the requests below.
  const auto& client = **built;

  const auto metadata = co_await sdk::auth::get_authorization_server_metadata(client.api());
  const bool oauth = metadata.has_value();
  bool qr_login = false;
  // Both conditions come before the await, so other servers are spared the versions request.
  if (oauth && offers_device_code(*metadata))
    qr_login = co_await offers_qr_login(client.api());

  auto flows = co_await sdk::api::get_login_flows(client.api());
  // With OAuth present, unreadable login types are no failure: the methods are then worked out
  // from an empty list.
  if (!flows && !oauth) {
    if (client.server())
      co_return unexpected(rpc::CoreError::well_known_invalid());
    co_return unexpected(rpc::CoreError::homeserver(flows.error().message()));
  }
  const auto methods = sign_in_methods(flows ? *flows : std::vector<sdk::api::LoginFlow>{}, oauth);
  co_return records::ServerInfo{client.homeserver().as_string(), oauth, methods.password,
                                methods.sso, qr_login};
}

}  // namespace halvorsine::auth
