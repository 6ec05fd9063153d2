#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/content/sanitizer_options.hpp"

namespace halvorsine::sdk::content {

// Longest HTML text the sanitiser reads or answers: sixteen times the largest event a homeserver
// accepts. Longer texts give the empty answer.
inline constexpr std::size_t kMaxSanitizedHtmlBytes = 1024 * 1024;

// Cleans received message HTML down to the Matrix allowlist (see `element_rule`,
// `is_allowlisted_attribute`, `checked_attribute_value` and `SanitizerOptions`) and writes it back
// as HTML.
//
// The text is parsed as the content of a <div>, as a browser would parse it, and the cleaned tree
// is written out. That answer is parsed and cleaned again until it comes back unchanged, so that
// it is exactly what a browser builds from it and sanitising it again changes nothing. Markup that
// still changes after a few readings gives its text alone, escaped (a safeguard: one rereading
// settles all markup found so far). Element nesting is capped at `kMaxElementNesting`;
// before parsing, `limit_markup_nesting` keeps absurd nesting from costing the parser quadratic
// time.
//
// Never fails. Text longer than `kMaxSanitizedHtmlBytes`, or markup whose parse would need far
// more memory than its length warrants (crafted to make the parser re-open formatting elements
// thousands of times), gives the empty text; invalid UTF-8 reads as U+FFFD.
std::string sanitize_matrix_html(std::string_view html, const SanitizerOptions& options);

// `sanitize_matrix_html` as every received message body is cleaned: reply fallbacks removed, and
// `data-mx-emoticon` on <img> and `type` on <ol> allowed besides the allowlist.
std::string sanitize_message_html(std::string_view html);

}  // namespace halvorsine::sdk::content
