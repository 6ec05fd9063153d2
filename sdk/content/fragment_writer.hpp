#pragma once

#include <gumbo.h>

#include <cstddef>
#include <string>

#include "sdk/content/sanitizer_options.hpp"

namespace halvorsine::sdk::content {

// Deepest nesting of written elements. Allowed elements below it are unwrapped, so deeper content
// comes out as the text it holds (void elements such as images and line breaks are left out).
inline constexpr std::size_t kMaxElementNesting = 100;

// Deepest nesting of the elements that indent their content (quotes and lists): each level moves
// the text further right, so deeper ones are unwrapped and a message cannot push its text out of
// its row.
inline constexpr std::size_t kMaxIndentNesting = 10;

// Writes the children of `root` as HTML, keeping only what the Matrix allowlist and `options`
// admit: disallowed elements are unwrapped or dropped whole (see `element_rule`), a link inside a
// link and an indenting element past `kMaxIndentNesting` are unwrapped, attributes outside the
// lists or failing their value rules are left out, comments are left out, and text and attribute
// values are escaped. Walks the tree without recursion.
std::string write_clean_fragment(const GumboNode& root, const SanitizerOptions& options);

}  // namespace halvorsine::sdk::content
