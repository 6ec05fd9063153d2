/*
 * Checks the result page by rendering it for many request targets and cutting the heading and the
 * detail out of the HTML. One test compares the whole document, and the others cover escaping, the
 * colour filter and the two accepted forms of the page argument.
 */
#include "apps/desktop/loopback/login_result_page.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::desktop {
namespace {

using nlohmann::json;

// The apostrophe in the failed title is deliberate input: escape_html leaves it alone, so the
// heading can be compared with the plain text.
const LoginPage kPage{"Signed in",  "Close this tab.", "Didn't work",
                      "Try again.", "#202030",         "#eee"};

std::string heading(const std::string& html) {
  // 4 is the length of "<h1>"; the heading has to be present for the result to mean anything.
  const auto start = html.find("<h1>") + 4;
  return html.substr(start, html.find("</h1>") - start);
}

std::string detail(const std::string& html) {
  const auto start = html.find("<p class=d>");
  if (start == std::string::npos)
    return "(none)";
  // 11 is the length of "<p class=d>". The detail is the last paragraph of the document, so the
  // last "</p>" closes it.
  return html.substr(start + 11, html.rfind("</p>") - start - 11);
}

// Among the cases, "%63ode" decodes to "code" and counts, while "CODE" and a code after "#" do
// not. The lone byte %FF comes back as the replacement character, EF BF BD in UTF-8.
TEST(LoginResultPage, DecidesBetweenSignedInAndFailedFromTheQuery) {
  const struct {
    const char* target;
    const char* title;
    const char* detail;
  } cases[] = {
      {"/callback?code=abc&state=1", "Signed in", "(none)"},
      {"/callback?loginToken=xyz", "Signed in", "(none)"},
      {"/callback?code=", "Signed in", "(none)"},
      {"/callback?%63ode=1", "Signed in", "(none)"},
      {"/callback?&&code=1&", "Signed in", "(none)"},
      {"/callback?error=access_denied&code=abc", "Didn't work", "access_denied"},
      {"/callback?error=x&error_description=Sign+in+was+cancelled", "Didn't work",
       "Sign in was cancelled"},
      {"/callback?error_description=%3Cb%3E", "Didn't work", "&lt;b&gt;"},
      {"/callback?error=first&error=second", "Didn't work", "first"},
      {"/callback?error=%FF", "Didn't work", "\xEF\xBF\xBD"},
      {"/callback", "Didn't work", "(none)"},
      {"/callback?CODE=1", "Didn't work", "(none)"},
      {"/callback#code=1", "Didn't work", "(none)"},
  };
  for (const auto& [target, title, expected_detail] : cases) {
    const auto html = render_login_result_page(kPage, target);
    EXPECT_EQ(heading(html), title) << target;
    EXPECT_EQ(detail(html), expected_detail) << target;
  }
}

TEST(LoginResultPage, WritesTheWholeDocument) {
  // Any change to the markup or style has to be repeated here, character for character.
  EXPECT_EQ(render_login_result_page(kPage, "/callback?code=1"),
            "<!doctype html><meta charset=utf-8><meta name=viewport content=\"width=device-width\">"
            "<title>Halvorsine</title><style>body{margin:0;min-height:100vh;display:flex;"
            "flex-direction:column;align-items:center;justify-content:center;text-align:center;"
            "padding:0 24px;box-sizing:border-box;background:#202030;color:#eee;font-family:"
            "-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif}h1{font-size:22px;"
            "margin:0 0 8px}p{margin:0;opacity:.8}.d{margin-top:12px;font-size:13px;opacity:.6}"
            "</style><h1>Signed in</h1><p>Close this tab.</p>");
}

TEST(LoginResultPage, EscapesTextsAndKeepsOnlyPlainColours) {
  EXPECT_EQ(escape_html("a<b>&\"c\" 'd' ü"), "a&lt;b&gt;&amp;&quot;c&quot; 'd' ü");
  for (const char* kept : {"#202030", "rgb(32, 32, 48)", "hsl(240 20% 15%)"}) {
    EXPECT_EQ(sanitize_colour(kept, "#1c1c30"), kept);
  }
  // These fail on the empty value, the "-", the "/", the ";" and the non-ASCII bytes of "ö", in
  // that order.
  for (const char* refused : {"", "var(--bg)", "rgb(0 0 0 / 50%)", "red;x:y", "rötlich"}) {
    EXPECT_EQ(sanitize_colour(refused, "#1c1c30"), "#1c1c30") << refused;
  }
}

TEST(LoginResultPage, ReadsThePageArgumentInBothForms) {
  const json object = {
      {"signedInTitle", "a"}, {"signedInBody", "b"}, {"failedTitle", "c"}, {"failedBody", "d"},
      {"background", "e"},    {"foreground", "f"},   {"extra", 1}};
  const auto from_object = read_login_page(object);
  // The assertion ends the test here on a failure, before std::get would throw on the wrong
  // alternative.
  ASSERT_TRUE(std::holds_alternative<LoginPage>(from_object));
  EXPECT_EQ(std::get<LoginPage>(from_object).foreground, "f");
  const auto from_array = read_login_page(json::array({"a", "b", "c", "d", "e", "f"}));
  ASSERT_TRUE(std::holds_alternative<LoginPage>(from_array));
  // The third element lands in the third field, which shows that arrays are read in field order.
  EXPECT_EQ(std::get<LoginPage>(from_array).failed_title, "c");

  // Dropping the last key makes the reader pass five good fields before it refuses.
  auto missing = object;
  missing.erase("foreground");
  // Besides the missing key: one element too few, one too many, a number in the last place, and
  // values that are neither object nor array.
  const json refused[] = {missing,
                          json::array({"a", "b", "c", "d", "e"}),
                          json::array({"a", "b", "c", "d", "e", "f", "g"}),
                          json::array({"a", "b", "c", "d", "e", 6}),
                          json("page"),
                          json(nullptr)};
  for (const auto& value : refused) {
    EXPECT_TRUE(std::holds_alternative<std::string>(read_login_page(value))) << value;
  }
  EXPECT_NE(std::get<std::string>(read_login_page(json::array({"a"})))
                .find("struct Page with 6 elements"),
            std::string::npos);
}

}  // namespace
}  // namespace halvorsine::desktop
