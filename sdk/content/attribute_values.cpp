/*
 * Decides which attribute values may be written and in what form. `checked_attribute_value` picks
 * the rule by attribute name and hands the value to the matching check, all of which work on ASCII
 * bytes without the locale, apart from the content URI parser. Links are judged by the scheme that
 * `link_scheme` extracts, against a fixed list. Values come back unescaped, so the writer has to
 * escape them.
 */
#include "sdk/content/attribute_values.hpp"

#include <algorithm>
#include <array>

#include "sdk/ids/mxc_uri.hpp"

namespace halvorsine::sdk::content {
namespace {

// `matrix:` links name users, rooms and events; the page opens them inside the program.
constexpr std::array<std::string_view, 6> kLinkSchemes = {"http",   "https",  "ftp",
                                                          "mailto", "magnet", "matrix"};
constexpr std::string_view kLanguagePrefix = "language-";

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_scheme_char(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}
// What a URL parser strips from both ends: C0 controls and space.
bool is_c0_or_space(char c) {
  // Without the cast, bytes from 0x80 up would be negative where `char` is signed and would count
  // as controls.
  return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}
bool is_html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme as a URL parser finds it, lower-cased; empty for a relative reference.
std::string link_scheme(std::string_view href) {
  while (!href.empty() && is_c0_or_space(href.front()))
    href.remove_prefix(1);
  while (!href.empty() && is_c0_or_space(href.back()))
    href.remove_suffix(1);
  std::string scheme;
  for (char c : href) {
    if (is_tab_or_newline(c))
      continue;
    if (c == ':')
      return scheme;
    // A scheme starts with a letter; digits, "+", "-" and "." may only follow. "/a:b" therefore
    // stops at the slash and has no scheme.
    const bool valid = scheme.empty() ? is_ascii_alpha(c) : is_scheme_char(c);
    if (!valid)
      return {};
    scheme.push_back(ascii_lower(c));
  }
  // No colon was found, so the text is a relative reference.
  return {};
}

}  // namespace

bool is_allowed_link(std::string_view href) {
  const std::string scheme = link_scheme(href);
  // An empty scheme matches no entry, which is how relative links are refused.
  return std::find(kLinkSchemes.begin(), kLinkSchemes.end(), scheme) != kLinkSchemes.end();
}

bool is_hex_colour(std::string_view value) {
  // The size is tested first, so `front()` is not called on an empty value; "#fff" fails here with
  // size 4.
  return value.size() == 7 && value.front() == '#' &&
         std::all_of(value.begin() + 1, value.end(), is_hex_digit);
}

bool is_content_uri(std::string_view value) {
  return ids::parse_mxc_uri(value).has_value();
}

std::string code_language_classes(std::string_view classes) {
  std::string kept;
  std::size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && is_html_space(classes[at]))
      ++at;
    std::size_t end = at;
    while (end < classes.size() && !is_html_space(classes[end]))
      ++end;
    const std::string_view token = classes.substr(at, end - at);
    // The strict size test drops a bare "language-". From "language-cpp big  language-c" the
    // result is "language-cpp language-c". Trailing space yields an empty token, which fails here
    // too.
    if (token.size() > kLanguagePrefix.size() && token.starts_with(kLanguagePrefix)) {
      if (!kept.empty())
        kept.push_back(' ');
      kept.append(token);
    }
    at = end;
  }
  return kept;
}

std::optional<std::string> checked_attribute_value(std::string_view name, std::string_view value) {
  if (name == "href") {
    if (!is_allowed_link(value))
      return std::nullopt;
  } else if (name == "src") {
    if (!is_content_uri(value))
      return std::nullopt;
  } else if (name == "color" || name == "data-mx-color" || name == "data-mx-bg-color") {
    if (!is_hex_colour(value))
      return std::nullopt;
  } else if (name == "class") {
    // The one rule that rewrites its value instead of only accepting or refusing it.
    std::string classes = code_language_classes(value);
    if (classes.empty())
      return std::nullopt;
    return classes;
  }
  return std::string(value);
}

}  // namespace halvorsine::sdk::content
