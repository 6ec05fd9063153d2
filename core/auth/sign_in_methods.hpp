#pragma once

#include <vector>

#include "core/records/server_info.hpp"
#include "sdk/api/login.hpp"

namespace halvorsine::auth {

// How a homeserver lets people sign in, read from its login types.
struct SignInMethods {
  bool password = false;
  std::vector<records::IdentityProvider> sso;
};

// Reads the login types in the server's order. Password sign-in is offered when
// "m.login.password" is listed and OAuth is not. Single sign-on is offered only when
// "m.login.token" is listed and OAuth is not: each "m.login.sso" adds its providers, after a
// generic entry (no id, empty name, no icon) when it lists none; an "m.login.cas" met while no
// provider is collected yet adds the generic entry.
SignInMethods sign_in_methods(const std::vector<sdk::api::LoginFlow>& flows, bool oauth);

}  // namespace halvorsine::auth
