/*
 * Prints a session's tokens with their values masked, showing only whether a refresh token is
 * present.
 */
#include "sdk/auth/session_tokens.hpp"

namespace halvorsine::sdk::auth {

std::ostream& operator<<(std::ostream& out, const SessionTokens& tokens) {
  return out << "SessionTokens(access: <redacted>, refresh: "
             << (tokens.refresh_token ? "<redacted>" : "none") << ")";
}

}  // namespace halvorsine::sdk::auth
