#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::sdk::content {

// A link target that a browser resolves to one of the schemes http, https, ftp, mailto or magnet.
// The check reads the value as a browser does: leading and trailing spaces and control characters
// are ignored and tabs and line breaks inside are removed. Relative links are refused.
bool is_allowed_link(std::string_view href);

// "#" followed by exactly six hexadecimal digits.
bool is_hex_colour(std::string_view value);

// A Matrix content URI ("mxc://server/media").
bool is_content_uri(std::string_view value);

// The `language-…` classes of a class list, joined by single spaces (empty when there are none).
std::string code_language_classes(std::string_view classes);

// The value to write for an attribute that the allowlist admits, checked by the attribute's name:
// `href`, `src`, the colours and `class` have rules; others keep their value. Nothing when the
// value fails its rule, in which case the attribute is left out.
std::optional<std::string> checked_attribute_value(std::string_view name, std::string_view value);

}  // namespace halvorsine::sdk::content
