#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::auth {

// What a homeserver says about the OAuth 2.0 authorization server it delegates sign-in to.
struct AuthorizationServerMetadata {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::vector<std::string> grant_types_supported;  // empty when not stated
  // The account page, and the actions it can be opened at (empty when not stated).
  std::optional<std::string> account_management_uri;
  std::vector<std::string> account_management_actions_supported;
  // Where clients register themselves and revoke their tokens; none when not offered.
  std::optional<std::string> registration_endpoint{};
  std::optional<std::string> revocation_endpoint{};
};

// GET /_matrix/client/v1/auth_metadata, unauthenticated; a server that does not know the
// endpoint is asked at its older unstable path. Fails when the homeserver delegates to no
// authorization server (it answers an error) or the answer lacks `issuer`,
// `authorization_endpoint` or `token_endpoint`.
boost::asio::awaitable<Expected<AuthorizationServerMetadata, Error>>
get_authorization_server_metadata(const api::ApiClient& api);

}  // namespace halvorsine::sdk::auth
