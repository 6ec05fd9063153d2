#include "core/auth/sso_login.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

namespace halvorsine::auth {
namespace {

TEST(LoginTokenOf, ReadsTheFirstExactlyNamedParameterFormDecoded) {
  struct Case {
    std::string redirect;
    std::optional<std::string> token;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:5000/callback?loginToken=syl_abc", "syl_abc"},
      {"http://127.0.0.1:5000/callback?state=1&loginToken=syl_abc&x=2", "syl_abc"},
      // An escaped plus sign is a plus sign; a bare one stands for a blank.
      {"http://127.0.0.1:5000/callback?loginToken=a%2Bb", "a+b"},
      {"http://127.0.0.1:5000/callback?loginToken=a+b", "a b"},
      {"http://127.0.0.1:5000/callback?loginToken=%73%79%6C_%61", "syl_a"},
      // The first of two wins.
      {"http://127.0.0.1:5000/callback?loginToken=first&loginToken=second", "first"},
      // The name must match exactly, letter case included, and be the whole name.
      {"http://127.0.0.1:5000/callback?logintoken=syl_abc", std::nullopt},
      {"http://127.0.0.1:5000/callback?LoginToken=syl_abc", std::nullopt},
      {"http://127.0.0.1:5000/callback?xloginToken=syl_abc", std::nullopt},
      {"http://127.0.0.1:5000/callback", std::nullopt},
      {"http://127.0.0.1:5000/callback#loginToken=syl_abc", std::nullopt},
      {"org.halvorsine.desktop:/sso?loginToken=syl_abc", "syl_abc"},
      {"http://127.0.0.1:5000/callback?loginToken=", ""},
  };
  for (const auto& c : cases) {
    const auto url = boost::urls::parse_uri(c.redirect);
    ASSERT_TRUE(url) << c.redirect;
    EXPECT_EQ(login_token_of(*url), c.token) << c.redirect;
  }
}

}  // namespace
}  // namespace halvorsine::auth
