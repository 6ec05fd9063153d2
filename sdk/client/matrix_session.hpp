#pragma once

#include <ostream>
#include <string>

#include "sdk/auth/session_tokens.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::client {

// Who a session belongs to. Not secret: it may be logged and kept in the store.
struct SessionMeta {
  ids::UserId user_id;
  std::string device_id;

  friend bool operator==(const SessionMeta&, const SessionMeta&) = default;
};

// A homeserver-native session: who, and the tokens (secret; `operator<<` redacts them).
struct MatrixSession {
  SessionMeta meta;
  auth::SessionTokens tokens;

  friend bool operator==(const MatrixSession&, const MatrixSession&) = default;
};

std::ostream& operator<<(std::ostream& out, const MatrixSession& session);

}  // namespace halvorsine::sdk::client
