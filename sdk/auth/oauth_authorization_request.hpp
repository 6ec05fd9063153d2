#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::auth {

// The code challenge of a PKCE verifier by the method "S256": the verifier's SHA-256, in
// URL-safe Base64 without padding.
std::string pkce_challenge(std::string_view verifier);

struct AuthorizationParameters {
  std::string authorization_endpoint;  // from the authorization server's metadata
  std::string client_id;
  std::string redirect_uri;              // as the browser will come back, port included
  std::optional<std::string> device_id;  // a fresh one when none
  bool prompt_create = false;            // ask the server to offer account creation first
};

// One authorization-code request with PKCE, as the browser opens it and as its return is
// checked: the state names it, the verifier (secret: never in a URL or a log) proves it at the
// token exchange. It asks for the Matrix client API and the device.
struct AuthorizationRequest {
  std::string url;
  std::string state;
  std::string code_verifier;
  std::string device_id;
};

// Names the device only.
std::ostream& operator<<(std::ostream& out, const AuthorizationRequest& request);

// A new request with a fresh state and verifier. Fails when the endpoint is no absolute URL.
Expected<AuthorizationRequest, Error> new_authorization_request(
    const AuthorizationParameters& parameters);

}  // namespace halvorsine::sdk::auth
