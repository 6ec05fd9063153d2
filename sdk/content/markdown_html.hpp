#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::sdk::content {

// Renders outgoing message text as HTML: CommonMark with the table and strikethrough extensions,
// line breaks inside a paragraph kept as <br />, and raw HTML in the text shown as the text it is
// (escaped, never passed through). Links to unsafe schemes (javascript:, vbscript:, file:, data:
// other than images) lose their target. Only mxc:// images stay images: any other image becomes a
// link to its address showing its description (`<a href="URL">alt</a>`), or just its description
// when the address is no http, https, ftp, mailto or magnet link or the image is inside a link.
//
// Answers nothing when the text holds no Markdown syntax: when every top-level block of the text
// is a plain paragraph (or raw HTML, which is shown as text anyway) made only of text and line
// breaks, and that text is the source unchanged apart from spaces and tabs at the start and end of
// its lines. Blank lines between paragraphs and line breaks are no syntax; backslash escapes,
// entities, emphasis, code, links, headings, lists, quotes, tables, strikethrough and hard breaks
// (two trailing spaces or a trailing backslash) are.
//
// A text that renders as one paragraph gives its content without the <p> wrapper; several blocks
// give the blocks as rendered. The trailing line feed is removed.
std::optional<std::string> markdown_to_html(std::string_view text);

}  // namespace halvorsine::sdk::content
