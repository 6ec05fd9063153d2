/*
 * Turns a redirect's request target and the supplied texts into one HTML document. The query is
 * split and form-decoded into pairs, and the outcome depends on which names are present, not on
 * their values. Page texts and query details pass through escape_html, and colours through
 * sanitize_colour, on their way into the markup.
 */
#include "apps/desktop/loopback/login_result_page.hpp"

#include <glib.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "apps/desktop/lib/hex_digit.hpp"

namespace halvorsine::desktop {

namespace {

using nlohmann::json;

// The order is that of LoginPage's fields: read_login_page fills an array by this index and builds
// the struct from it, so both must change together.
constexpr std::array<const char*, 6> kPageKeys = {"signedInTitle", "signedInBody", "failedTitle",
                                                  "failedBody",    "background",   "foreground"};

std::string valid_utf8(const std::string& bytes) {
  // The result is a new allocation that g_free has to release after the copy.
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

// application/x-www-form-urlencoded decoding of one name or value: "+" is a space, "%XX" a byte
// (a "%" without two hex digits stays as it is), then UTF-8 with replacement characters.
std::string form_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) &&
               hex_digit(text[i + 2])) {
      // "%3C" gives 3 * 16 + 12 = 60, the byte "<".
      bytes += static_cast<char>(*hex_digit(text[i + 1]) * 16 + *hex_digit(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // Checked once at the end, because a character of several bytes is spread over several "%XX"
  // groups.
  return valid_utf8(bytes);
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The query of "http://127.0.0.1" + target: the text after the first "?" up to any "#".
Parameters query_parameters(std::string_view target) {
  Parameters parameters;
  const auto question = target.find('?');
  if (question == std::string_view::npos)
    return parameters;
  auto query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto piece = query.substr(0, amp);
    // The last piece needs its own case: npos + 1 wraps to 0, which would keep the same text and
    // loop for ever.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty())
      continue;
    // The first "=" splits, so "a=b=c" gives the value "b=c"; a piece without one is a name with
    // an empty value.
    const auto equals = piece.find('=');
    parameters.emplace_back(
        form_decode(piece.substr(0, equals)),
        equals == std::string_view::npos ? std::string() : form_decode(piece.substr(equals + 1)));
  }
  return parameters;
}

// The first of several equal names wins, and names compare case-sensitively.
std::optional<std::string> parameter(const Parameters& parameters, std::string_view name) {
  for (const auto& [key, value] : parameters) {
    if (key == name)
      return value;
  }
  return std::nullopt;
}

}  // namespace

std::variant<LoginPage, std::string> read_login_page(const json& value) {
  std::array<std::string, 6> fields;
  if (value.is_array()) {
    if (value.size() != 6)
      return "invalid length " + std::to_string(value.size()) +
             ", expected struct Page with 6 elements";
    for (std::size_t i = 0; i < 6; ++i) {
      if (!value[i].is_string())
        return std::string("expected a string for ") + kPageKeys[i];
      fields[i] = value[i].get<std::string>();
    }
  } else if (value.is_object()) {
    // Keys are checked in field order, so the answer names the first one that is missing or not a
    // string.
    for (std::size_t i = 0; i < 6; ++i) {
      auto it = value.find(kPageKeys[i]);
      if (it == value.end())
        return std::string("missing field ") + kPageKeys[i];
      if (!it->is_string())
        return std::string("expected a string for ") + kPageKeys[i];
      fields[i] = it->get<std::string>();
    }
  } else {
    return "expected struct Page";
  }
  return LoginPage{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

// Single quotes stay as they are, so the result suits element text and double-quoted attributes,
// not single-quoted ones. One pass over the input means that the "&" of an added entity is not
// escaped again.
std::string escape_html(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string sanitize_colour(std::string_view value, std::string_view fallback) {
  if (value.empty())
    return std::string(fallback);
  // The colour goes into the style block unescaped, so characters that could end the declaration
  // or the block, such as ";", "}" and "<", make the fallback apply.
  for (char c : value) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') ||
                         std::string_view("#(),. %").find(c) != std::string_view::npos;
    if (!allowed)
      return std::string(fallback);
  }
  return std::string(value);
}

std::string render_login_result_page(const LoginPage& page, std::string_view target) {
  const auto parameters = query_parameters(target);
  const auto error = parameter(parameters, "error");
  // An "error" outweighs a code sent with it, and "code=" counts as present although its value is
  // empty.
  const bool reached =
      !error && (parameter(parameters, "code") || parameter(parameters, "loginToken"));
  std::string title = reached ? page.signed_in_title : page.failed_title;
  std::string body = reached ? page.signed_in_body : page.failed_body;
  std::string detail;
  if (!reached) {
    // The description is preferred to the bare error code; with neither, the page has no detail
    // paragraph.
    auto source = parameter(parameters, "error_description");
    if (!source)
      source = error;
    if (source)
      detail = "<p class=d>" + escape_html(*source) + "</p>";
  }
  std::string html =
      "<!doctype html><meta charset=utf-8><meta name=viewport content=\"width=device-width\">"
      "<title>Halvorsine</title><style>body{margin:0;min-height:100vh;display:flex;"
      "flex-direction:column;align-items:center;justify-content:center;text-align:center;"
      "padding:0 24px;box-sizing:border-box;background:";
  html += sanitize_colour(page.background, "#1c1c30");
  html += ";color:";
  html += sanitize_colour(page.foreground, "#e8e8f0");
  html +=
      ";font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif}h1{font-size:"
      "22px;margin:0 0 8px}p{margin:0;opacity:.8}.d{margin-top:12px;font-size:13px;opacity:.6}"
      "</style><h1>";
  html += escape_html(title);
  html += "</h1><p>";
  html += escape_html(body);
  html += "</p>";
  html += detail;
  return html;
}

}  // namespace halvorsine::desktop
