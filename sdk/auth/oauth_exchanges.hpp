#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "sdk/api/login.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::http {
class HttpClient;
}

namespace halvorsine::sdk::auth {

// The requests this program sends to an OAuth 2.0 authorization server itself (not through the
// homeserver). Bodies and answers carry secrets: none of them is logged. A refusal keeps the
// server's `error` and `error_description` (no secrets) in the error's text.

// Dynamic client registration: posts the registration document (JSON text) and answers the
// client id the server gave.
boost::asio::awaitable<Expected<std::string, Error>> register_oauth_client(
    http::HttpClient& http, const std::string& registration_endpoint,
    const std::string& metadata_json);

// The authorization code's exchange for tokens, proved with the PKCE verifier.
struct CodeExchange {
  std::string code;
  std::string redirect_uri;  // exactly as the authorization request carried it
  std::string client_id;
  std::string code_verifier;
};
boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> exchange_authorization_code(
    http::HttpClient& http, const std::string& token_endpoint, CodeExchange exchange);

// New tokens for a refresh token.
boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> refresh_oauth_tokens(
    http::HttpClient& http, const std::string& token_endpoint, const std::string& client_id,
    std::string refresh_token);

// Revokes one token; `hint` is "access_token" or "refresh_token".
boost::asio::awaitable<Expected<Unit, Error>> revoke_oauth_token(
    http::HttpClient& http, const std::string& revocation_endpoint, const std::string& client_id,
    std::string token, std::string hint);

}  // namespace halvorsine::sdk::auth
