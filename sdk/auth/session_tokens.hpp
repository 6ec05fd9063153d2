#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace halvorsine::sdk::auth {

// The credentials of one signed-in session. Secrets: kept in memory only, never written to the
// store, never logged (`operator<<` redacts them).
struct SessionTokens {
  std::string access_token;
  std::optional<std::string> refresh_token;

  friend bool operator==(const SessionTokens&, const SessionTokens&) = default;
};

std::ostream& operator<<(std::ostream& out, const SessionTokens& tokens);

}  // namespace halvorsine::sdk::auth
