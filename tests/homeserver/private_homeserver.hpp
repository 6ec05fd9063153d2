#pragma once

// A homeserver of a test's own, for settings the run's shared one does not have (a short
// access-token lifetime) and for reading what the server itself logged.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/homeserver/test_homeserver.hpp"

namespace halvorsine::test_homeserver {

struct PrivateHomeserverOptions {
  // Lifetime of the access tokens that come with a refresh token.
  std::chrono::seconds access_token_lifetime{300};
  // Single sign-on through a test OpenID provider of the server's own (tests/oidc).
  bool single_sign_on = false;
  // Sign-in delegated to a test OAuth 2.0 authorization server (tests/oidc); the server then
  // takes no password sign-in and no registration of its own.
  bool oauth = false;
};

// The single sign-on of a private homeserver: its OpenID provider and the one user there.
struct SingleSignOn {
  std::string issuer;       // "http://127.0.0.1:<port>"
  std::string provider_id;  // the homeserver's id of the provider ("oidc-test")
  std::string login;        // the user's login name at the provider, and the user's localpart
  std::string password;
};

// The authorization server of a private homeserver that delegates sign-in, and its one user.
struct OAuthServer {
  std::string issuer;  // "http://127.0.0.1:<port>"
  std::string login;   // the user's login name there, and the user's localpart
  std::string password;
};

// Starts its own Synapse through the launcher and stops it (removing its files) when it goes.
// Throws std::runtime_error when the server does not come up.
class PrivateHomeserver {
 public:
  explicit PrivateHomeserver(PrivateHomeserverOptions options = {});
  ~PrivateHomeserver();
  PrivateHomeserver(const PrivateHomeserver&) = delete;
  PrivateHomeserver& operator=(const PrivateHomeserver&) = delete;

  const TestHomeserver& server() const { return server_; }
  // Only with the option `single_sign_on`; throws std::logic_error otherwise.
  const SingleSignOn& single_sign_on() const;
  // Only with the option `oauth`; throws std::logic_error otherwise.
  const OAuthServer& oauth() const;

  // How many requests the server's log records so far with this method and path (such as
  // "POST /_matrix/client/v3/refresh").
  std::size_t logged_requests(std::string_view request) const;

 private:
  PrivateHomeserver(std::filesystem::path state_directory, PrivateHomeserverOptions options);

  std::filesystem::path state_directory_;
  std::filesystem::path state_file_;
  std::filesystem::path server_directory_;
  TestHomeserver server_;
  std::optional<SingleSignOn> single_sign_on_;
  std::optional<OAuthServer> oauth_;
};

}  // namespace halvorsine::test_homeserver
