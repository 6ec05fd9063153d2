/*
 * Feeds `registration_terms` JSON texts from a table and compares whole lists, so the order of the
 * pairs is checked along with their content. The rows cover input that yields nothing, the choice
 * of language and the dropping of incomplete policies.
 */
#include "core/account/registration_terms.hpp"

#include <gtest/gtest.h>

namespace halvorsine::account {
namespace {

using Terms = std::vector<std::array<std::string, 2>>;

TEST(RegistrationTerms, OnePairPerUsablePolicyInTheOrderOfItsKey) {
  // In the two-policy row "terms" is written first but "privacy" is expected first, because keys
  // are sorted. The row with English lacking a URL expects nothing although its German entry is
  // complete: there is no second choice after "en".
  const std::vector<std::tuple<const char*, std::optional<std::string>, Terms>> cases = {
      {"no params", std::nullopt, {}},
      {"params that are not JSON", "{", {}},
      {"no terms stage", R"({"m.login.recaptcha":{"public_key":"k"}})", {}},
      {"policies that are not an object", R"({"m.login.terms":{"policies":[1]}})", {}},
      {"English first, keys in ascending order",
       R"({"m.login.terms":{"policies":{
           "terms":{"version":"1","de":{"name":"AGB","url":"https://x/de"},
                    "en":{"name":"Terms","url":"https://x/en"}},
           "privacy":{"version":"2","en":{"name":"Privacy","url":"https://x/p"}}}}})",
       {{"Privacy", "https://x/p"}, {"Terms", "https://x/en"}}},
      {"only German",
       R"({"m.login.terms":{"policies":{
           "terms":{"version":"1","de":{"name":"AGB","url":"https://x/de"}}}}})",
       {{"AGB", "https://x/de"}}},
      {"English without a URL is left out",
       R"({"m.login.terms":{"policies":{
           "terms":{"de":{"name":"AGB","url":"https://x/de"},"en":{"name":"Terms"}}}}})",
       {}},
      {"a policy without any language",
       R"({"m.login.terms":{"policies":{"terms":{"version":"1"}}}})",
       {}},
  };
  for (const auto& [name, params, expected] : cases) {
    EXPECT_EQ(registration_terms(params), expected) << name;
  }
}

}  // namespace
}  // namespace halvorsine::account
