#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvorsine::sdk::content {

// Keeps the parser's stack of open elements short before an HTML text is parsed: the parser's
// work per tag grows with that stack, so thousands of nested elements would cost seconds.
//
// The text is read with the tokenizer's rules (tags, attribute quoting, comments, raw-text and
// script content) while an estimate of the open elements is kept that errs towards too many: a
// start tag closes only what the parser closes whenever it meets that tag (an open <p> before a
// block, the previous list item or table cell), and an end tag closes only the element it names
// when that is the latest one still counted (a list also closes its unclosed items). Elements the
// parser ignores, or keeps open past an end tag, thus stay counted. Where raw text or CDATA inside
// SVG or MathML makes it unclear what is a tag, nothing is closed any more.
//
// A start tag that would take the estimate to `limit` or beyond is removed from the text together
// with as many of the following end tags; their content stays. Void elements are never removed.
// Everything else is copied unchanged, so text whose nesting stays below the limit comes back as
// it was.
std::string limit_markup_nesting(std::string_view html, std::size_t limit);

}  // namespace halvorsine::sdk::content
