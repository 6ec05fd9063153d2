/*
 * Turns a server's login types into the sign-in choices to offer: one pass collects them, and the
 * token-login and OAuth conditions are applied at the end.
 */
#include "core/auth/sign_in_methods.hpp"

#include <algorithm>

namespace halvorsine::auth {
namespace {

records::IdentityProvider generic_provider() {
  return {std::nullopt, "", std::nullopt};
}

}  // namespace

SignInMethods sign_in_methods(const std::vector<sdk::api::LoginFlow>& flows, bool oauth) {
  // Searched over the whole list first, since the token type may be listed after the types that
  // depend on it.
  const bool token_login = std::any_of(
      flows.begin(), flows.end(), [](const auto& flow) { return flow.type == "m.login.token"; });
  bool password = false;
  std::vector<records::IdentityProvider> providers;
  for (const auto& flow : flows) {
    if (flow.type == "m.login.password") {
      password = true;
    } else if (flow.type == "m.login.cas") {
      // The order matters here: CAS before an SSO without providers gives two generic entries, the
      // reverse order gives one.
      if (providers.empty())
        providers.push_back(generic_provider());
    } else if (flow.type == "m.login.sso") {
      if (flow.identity_providers.empty())
        providers.push_back(generic_provider());
      for (const auto& provider : flow.identity_providers)
        providers.push_back({provider.id, provider.name, provider.icon});
    }
  }
  SignInMethods methods;
  methods.password = password && !oauth;
  if (token_login && !oauth)
    methods.sso = std::move(providers);
  return methods;
}

}  // namespace halvorsine::auth
