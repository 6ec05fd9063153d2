#pragma once

#include <ostream>

namespace halvorsine::sdk::auth {

// One change of a client's session, as its session-change broadcast announces it.
struct SessionChange {
  enum class Kind {
    tokens_refreshed,  // the access token was renewed; read the session for the new tokens
    unknown_token,     // the homeserver no longer accepts the session's token
  };
  Kind kind = Kind::tokens_refreshed;
  // For `unknown_token`: the server said the session may be resumed by signing in again
  // (a soft logout) rather than being gone for good.
  bool soft_logout = false;

  friend bool operator==(const SessionChange&, const SessionChange&) = default;
};

std::ostream& operator<<(std::ostream& out, const SessionChange& change);

}  // namespace halvorsine::sdk::auth
