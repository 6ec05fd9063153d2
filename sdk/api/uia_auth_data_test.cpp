/*
 * Runs `UiaAuthData::read` over two tables of inputs. Accepted data is compared with the exact
 * JSON to send and refused data with the exact problem text, so a change of wording fails here
 * too. The last test prints data that holds a token and expects nothing but the stage type.
 */
#include "sdk/api/uia_auth_data.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

TEST(UiaAuthData, KeepsWhatEachStageNeedsAndDropsANullSession) {
  // Each pair is the given data and what `as_json` must return for it. The second dummy case loses
  // `extra` as well as its null session, because a standard stage keeps only the members it is
  // known to need. The last case keeps `answer`, since its type is not a standard one. The empty
  // token shows that a required text may be empty.
  const std::vector<std::pair<json, json>> cases = {
      {{{"type", "m.login.dummy"}, {"session", "s"}},
       {{"type", "m.login.dummy"}, {"session", "s"}}},
      {{{"type", "m.login.dummy"}, {"session", nullptr}, {"extra", 1}},
       {{"type", "m.login.dummy"}}},
      {{{"type", "m.login.registration_token"}, {"token", ""}, {"session", "s"}},
       {{"type", "m.login.registration_token"}, {"token", ""}, {"session", "s"}}},
      {{{"type", "m.login.email.identity"},
        {"threepid_creds", {{"sid", "1"}, {"client_secret", "a.b=c_d-E9"}}}},
       {{"type", "m.login.email.identity"},
        {"threepid_creds", {{"sid", "1"}, {"client_secret", "a.b=c_d-E9"}}}}},
      {{{"type", "m.login.password"},
        {"identifier", {{"type", "m.id.user"}, {"user", "ann"}}},
        {"password", "pw"}},
       {{"type", "m.login.password"},
        {"identifier", {{"type", "m.id.user"}, {"user", "ann"}}},
        {"password", "pw"}}},
      {{{"type", "org.example.stage"}, {"answer", {1, 2}}, {"session", "s"}},
       {{"type", "org.example.stage"}, {"answer", {1, 2}}, {"session", "s"}}},
  };
  for (const auto& [given, sent] : cases) {
    const auto data = UiaAuthData::read(given);
    // An assertion rather than an expectation, because the lines below dereference `data`. The
    // streamed `data.error()` is evaluated only when the check fails.
    ASSERT_TRUE(data) << given << ": " << data.error();
    EXPECT_EQ(data->as_json(), sent) << given;
    EXPECT_EQ(data->type(), given.at("type")) << given;
  }
}

TEST(UiaAuthData, RefusesDataTheStageCannotUse) {
  // The two malformed secrets break different halves of the rule: the first has a space and a '!',
  // the second has good characters but is one longer than the 255 allowed.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::array(), "authentication data is not an object"},
      {{{"session", "s"}}, "missing field `type`"},
      {{{"type", 1}}, "`type` is not a text"},
      {{{"type", "m.login.dummy"}, {"session", 5}}, "`session` is not a text"},
      {{{"type", "m.login.registration_token"}}, "missing field `token`"},
      {{{"type", "m.login.recaptcha"}, {"response", false}}, "`response` is not a text"},
      {{{"type", "m.login.password"}, {"password", "pw"}}, "missing field `identifier`"},
      {{{"type", "m.login.email.identity"}, {"threepid_creds", {{"client_secret", "x"}}}},
       "missing field `sid`"},
      {{{"type", "m.login.msisdn"},
        {"threepid_creds", {{"sid", "1"}, {"client_secret", "not secret!"}}}},
       "`client_secret` is malformed: a client secret is 1 to 255 characters of A-Z, a-z, 0-9, "
       "'.', '=', '_' and '-'"},
      {{{"type", "m.login.email.identity"},
        {"threepid_creds", {{"sid", "1"}, {"client_secret", std::string(256, 'a')}}}},
       "`client_secret` is malformed: a client secret is 1 to 255 characters of A-Z, a-z, 0-9, "
       "'.', '=', '_' and '-'"},
  };
  for (const auto& [given, problem] : cases) {
    const auto data = UiaAuthData::read(given);
    ASSERT_FALSE(data) << given;
    EXPECT_EQ(data.error(), problem) << given;
  }
}

TEST(UiaAuthData, PrintsTheStageButNoSecret) {
  const auto data = UiaAuthData::read(
      {{"type", "m.login.registration_token"}, {"token", "secret-token"}, {"session", "s"}});
  ASSERT_TRUE(data);
  std::ostringstream out;
  out << *data;
  // The text is compared whole, so neither `secret-token` nor the session can appear in it
  // unnoticed.
  EXPECT_EQ(out.str(), "authentication stage m.login.registration_token");
}

}  // namespace
}  // namespace halvorsine::sdk::api
