/*
 * Renders a session change as log text, such as "unknown token (soft logout: yes)"; the flag is
 * left out for refreshed tokens.
 */
#include "sdk/auth/session_change.hpp"

namespace halvorsine::sdk::auth {

std::ostream& operator<<(std::ostream& out, const SessionChange& change) {
  if (change.kind == SessionChange::Kind::tokens_refreshed)
    return out << "tokens refreshed";
  return out << "unknown token (soft logout: " << (change.soft_logout ? "yes" : "no") << ")";
}

}  // namespace halvorsine::sdk::auth
