/*
 * Runs `next_registration_stage` over a table of challenges and checks either the stage it chooses
 * or the `sdk` error it gives. A helper builds each challenge from nested lists of stage names,
 * and one loop handles both outcomes: a row whose `next` is empty expects a refusal, any other row
 * expects that stage.
 */
#include "core/account/registration_stage.hpp"

#include <gtest/gtest.h>

namespace halvorsine::account {
namespace {

using Flows = std::vector<std::vector<std::string>>;

sdk::api::UiaChallenge challenge(const Flows& flows, std::vector<std::string> completed = {}) {
  sdk::api::UiaChallenge result;
  // Flows keep the order in which they are written, which the test relies on: the first flow that
  // can be completed must win.
  for (const auto& stages : flows)
    result.flows.push_back({stages});
  result.completed = std::move(completed);
  result.session = "s";
  return result;
}

struct Case {
  const char* name;
  sdk::api::UiaChallenge challenge;
  bool has_token;
  std::string next;     // the stage chosen, or
  std::string refusal;  // the `sdk` error's text
};

TEST(RegistrationStage, ChoosesTheFirstFlowItCanCompleteAndItsNextStage) {
  const std::string token = kRegistrationTokenStage;
  // With flow [token, dummy] and the token completed, the next stage is dummy. A refusal joins the
  // stages of a flow with " -> " and separate flows with ", ".
  const std::vector<Case> cases = {
      {"dummy only", challenge({{"m.login.dummy"}}), false, "m.login.dummy", ""},
      {"token, then dummy", challenge({{token, "m.login.dummy"}}), true, token, ""},
      {"token done, dummy next", challenge({{token, "m.login.dummy"}}, {token}), true,
       "m.login.dummy", ""},
      {"e-mail flow passed over", challenge({{"m.login.email.identity"}, {"m.login.dummy"}}), false,
       "m.login.dummy", ""},
      {"nothing the program can do",
       challenge({{"m.login.recaptcha", "m.login.terms"}, {"m.login.email.identity"}}), true, "",
       "m.login.recaptcha -> m.login.terms, m.login.email.identity"},
      {"a token flow without a token", challenge({{token}}), false, "", token},
      {"every stage completed", challenge({{token, "m.login.dummy"}}, {"m.login.dummy", token}),
       true, "", "registration stuck"},
      {"an empty flow first", challenge({{}, {"m.login.dummy"}}), false, "", "registration stuck"},
      {"no flow at all", challenge({}), true, "", ""},
  };
  for (const auto& c : cases) {
    const auto next = next_registration_stage(c.challenge, c.has_token);
    if (c.next.empty()) {
      // Stops the test here if a stage was chosen after all, since `error()` below is meaningful
      // only without a value.
      ASSERT_FALSE(next) << c.name << ": " << *next;
      EXPECT_EQ(next.error().code(), rpc::CoreError::Code::sdk) << c.name;
      EXPECT_EQ(next.error().text(), c.refusal) << c.name;
    } else {
      ASSERT_TRUE(next) << c.name << ": " << next.error();
      EXPECT_EQ(*next, c.next) << c.name;
    }
  }
}

}  // namespace
}  // namespace halvorsine::account
