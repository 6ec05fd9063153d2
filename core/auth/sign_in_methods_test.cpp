/*
 * Checks the reading of login types with a table of flow lists, comparing the password flag and
 * the provider ids in order. Names and icons are checked after the table, for a listed provider
 * and for the generic entry.
 */
#include "core/auth/sign_in_methods.hpp"

#include <gtest/gtest.h>

namespace halvorsine::auth {
namespace {

using sdk::api::LoginFlow;

LoginFlow flow(std::string type, std::vector<std::string> providers = {}) {
  LoginFlow result{std::move(type), {}};
  for (auto& id : providers)
    result.identity_providers.push_back({id, "Name " + id, "mxc://x/" + id, {}});
  return result;
}

// Each provider as its id, "generic" for the entry without one.
std::vector<std::string> ids(const std::vector<records::IdentityProvider>& providers) {
  std::vector<std::string> result;
  for (const auto& provider : providers)
    result.push_back(provider.id.value_or("generic"));
  return result;
}

TEST(SignInMethods, FollowTheLoginTypesInTheServersOrder) {
  struct Case {
    const char* name;
    std::vector<LoginFlow> flows;
    bool oauth;
    bool password;
    std::vector<std::string> sso;
  };
  const LoginFlow token = flow("m.login.token");
  // Some cases hold the same flows in another order: CAS before the providers "a" and "b" gives
  // three entries, CAS after them gives two, because it adds one only to an empty list.
  const std::vector<Case> cases = {
      {"OAuth hides everything else",
       {flow("m.login.password"), token, flow("m.login.sso", {"a"})},
       true,
       false,
       {}},
      {"password only", {flow("m.login.password")}, false, true, {}},
      {"single sign-on needs the token login", {flow("m.login.sso", {"a", "b"})}, false, false, {}},
      {"no providers: the generic entry", {flow("m.login.sso"), token}, false, false, {"generic"}},
      {"CAS first, then two providers",
       {flow("m.login.cas"), flow("m.login.sso", {"a", "b"}), token},
       false,
       false,
       {"generic", "a", "b"}},
      {"two providers, then CAS",
       {flow("m.login.sso", {"a", "b"}), flow("m.login.cas"), token},
       false,
       false,
       {"a", "b"}},
      {"CAS, then no providers: the generic entry twice",
       {flow("m.login.cas"), flow("m.login.sso"), token},
       false,
       false,
       {"generic", "generic"}},
      {"CAS alone", {flow("m.login.cas"), token}, false, false, {"generic"}},
      {"CAS without the token login", {flow("m.login.cas")}, false, false, {}},
      {"others ignored",
       {flow("m.login.application_service"), flow("org.example.x"), token},
       false,
       false,
       {}},
  };
  for (const auto& c : cases) {
    const auto methods = sign_in_methods(c.flows, c.oauth);
    // All cases share these two checks, so the case name is printed to tell which one failed.
    EXPECT_EQ(methods.password, c.password) << c.name;
    EXPECT_EQ(ids(methods.sso), c.sso) << c.name;
  }
  const auto providers = sign_in_methods({flow("m.login.sso", {"a"}), token}, false).sso;
  EXPECT_EQ(providers.front().name, "Name a");
  EXPECT_EQ(providers.front().icon, "mxc://x/a");
  // `auto` copies the entry out of the temporary result, which is gone after this statement; a
  // reference would dangle.
  const auto generic = sign_in_methods({flow("m.login.sso"), token}, false).sso.front();
  EXPECT_EQ(generic.name, "");
  EXPECT_EQ(generic.icon, std::nullopt);
}

}  // namespace
}  // namespace halvorsine::auth
