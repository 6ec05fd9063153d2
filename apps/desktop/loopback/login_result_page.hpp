#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

// The texts and colours of the page that the browser gets at the end of a browser sign-in,
// supplied by the application's page in its own language and theme.
struct LoginPage {
  std::string signed_in_title;
  std::string signed_in_body;
  std::string failed_title;
  std::string failed_body;
  std::string background;
  std::string foreground;
};

// Reads the `page` argument: an object with the six keys (extra keys ignored) or an array of
// exactly six strings in field order. Answers the reason when it does not read.
std::variant<LoginPage, std::string> read_login_page(const nlohmann::json& value);

std::string escape_html(std::string_view text);

// The value when every character is an ASCII letter, digit or one of "#(),. %", else the
// default (also for an empty value).
std::string sanitize_colour(std::string_view value, std::string_view fallback);

// The HTML document for the redirect's request target: the signed-in texts when its query has
// no "error" and has "code" or "loginToken", else the failed texts with the error detail.
std::string render_login_result_page(const LoginPage& page, std::string_view target);

}  // namespace halvorsine::desktop
