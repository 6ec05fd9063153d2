#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/auth/authorization_server_metadata.hpp"

namespace halvorsine::sdk::auth {

// What finishing one authorization-code request needs, kept under its state value. The verifier
// is a secret: never logged, never stored.
struct PendingAuthorization {
  std::string client_id;
  std::string redirect_uri;  // as the request carried it
  std::string code_verifier;
  std::string device_id;
  std::string token_endpoint;
};

// A client's OAuth side: the client id its session was signed in with, the authorization
// server's metadata once read, and the authorization requests waiting for the browser.
// Thread-safe; each member is read and swapped under one short lock.
class OAuthState {
 public:
  std::optional<std::string> client_id() const;
  void set_client_id(std::optional<std::string> client_id);

  std::optional<AuthorizationServerMetadata> metadata() const;
  void set_metadata(AuthorizationServerMetadata metadata);

  void add_pending(std::string state, PendingAuthorization pending);
  // Takes the request out for good; none when no request waits under `state`.
  std::optional<PendingAuthorization> take_pending(const std::string& state);
  bool has_pending(const std::string& state) const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> client_id_;
  std::optional<AuthorizationServerMetadata> metadata_;
  std::map<std::string, PendingAuthorization> pending_;
};

}  // namespace halvorsine::sdk::auth
