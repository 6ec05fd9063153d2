#include "sdk/content/markdown_html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sdk/content/attribute_values.hpp"

namespace halvorsine::sdk::content {
namespace {

constexpr int kOptions = CMARK_OPT_HARDBREAKS | CMARK_OPT_VALIDATE_UTF8;  // not CMARK_OPT_UNSAFE
constexpr std::string_view kParagraphOpen = "<p>";
constexpr std::string_view kParagraphClose = "</p>\n";

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct TextFree {
  void operator()(char* text) const { std::free(text); }
};
using Parser = std::unique_ptr<cmark_parser, ParserFree>;
using Node = std::unique_ptr<cmark_node, NodeFree>;

Parser new_parser() {
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
  Parser parser(cmark_parser_new(kOptions));
  for (const char* name : {"table", "strikethrough"}) {
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
  }
  return parser;
}

bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && is_space_or_tab(line.front()))
    line.remove_prefix(1);
  while (!line.empty() && is_space_or_tab(line.back()))
    line.remove_suffix(1);
  return line;
}

// Lines split at "\n", "\r\n" or "\r", each without its spaces and tabs at either end.
std::vector<std::string_view> trimmed_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r')
      continue;
    lines.push_back(trimmed(text.substr(start, i - start)));
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  return lines;
}

// The text a plain block reads as: its text nodes, a line feed for each line break. Nothing when
// the block holds anything else.
std::optional<std::string> plain_block_text(cmark_node* block) {
  const cmark_node_type type = cmark_node_get_type(block);
  if (type == CMARK_NODE_HTML_BLOCK)
    return std::string(cmark_node_get_literal(block));
  if (type != CMARK_NODE_PARAGRAPH)
    return std::nullopt;
  std::string text;
  for (cmark_node* inline_node = cmark_node_first_child(block); inline_node != nullptr;
       inline_node = cmark_node_next(inline_node)) {
    switch (cmark_node_get_type(inline_node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_HTML_INLINE:
        text += cmark_node_get_literal(inline_node);
        break;
      case CMARK_NODE_SOFTBREAK:
        text += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

bool holds_no_syntax(cmark_node* document, std::string_view source) {
  const std::vector<std::string_view> source_lines = trimmed_lines(source);
  for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
       block = cmark_node_next(block)) {
    const std::optional<std::string> text = plain_block_text(block);
    if (!text)
      return false;
    std::vector<std::string_view> lines = trimmed_lines(*text);
    // An HTML block's text ends with a line feed, which reads as one more, empty line.
    while (!lines.empty() && lines.back().empty())
      lines.pop_back();
    const auto first = static_cast<std::size_t>(cmark_node_get_start_line(block));
    if (first < 1 || first - 1 + lines.size() > source_lines.size())
      return false;
    if (!std::equal(lines.begin(), lines.end(), source_lines.begin() + (first - 1)))
      return false;
  }
  return true;
}

// The nodes of the document that `wanted` picks, in document order (a parent before its
// children), collected before any of them is replaced.
template <class Wanted>
std::vector<cmark_node*> nodes_where(cmark_node* document, Wanted&& wanted) {
  std::vector<cmark_node*> found;
  cmark_iter* iter = cmark_iter_new(document);
  for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter)) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event == CMARK_EVENT_ENTER && wanted(node))
      found.push_back(node);
  }
  cmark_iter_free(iter);
  return found;
}

// Raw HTML becomes text with the same characters, so that the renderer escapes it.
void raw_html_as_text(cmark_node* document) {
  const auto raw = nodes_where(document, [](cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE;
  });
  for (cmark_node* node : raw) {
    const std::string_view literal = cmark_node_get_literal(node);
    Node replacement;
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_INLINE) {
      replacement.reset(cmark_node_new(CMARK_NODE_TEXT));
      cmark_node_set_literal(replacement.get(), std::string(literal).c_str());
    } else {
      replacement.reset(cmark_node_new(CMARK_NODE_PARAGRAPH));
      std::vector<std::string_view> lines = trimmed_lines(literal);
      while (!lines.empty() && lines.back().empty())
        lines.pop_back();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
          cmark_node_append_child(replacement.get(), cmark_node_new(CMARK_NODE_SOFTBREAK));
        cmark_node* line = cmark_node_new(CMARK_NODE_TEXT);
        cmark_node_set_literal(line, std::string(lines[i]).c_str());
        cmark_node_append_child(replacement.get(), line);
      }
    }
    cmark_node_replace(node, replacement.release());
    cmark_node_free(node);
  }
}

bool inside_link(cmark_node* node) {
  for (cmark_node* up = cmark_node_parent(node); up != nullptr; up = cmark_node_parent(up)) {
    if (cmark_node_get_type(up) == CMARK_NODE_LINK)
      return true;
  }
  return false;
}

// The text an image stands for: the literal text of its description, a space for each line break
// (what the renderer writes as its alt text).
std::string alt_text(cmark_node* image) {
  std::string text;
  cmark_iter* iter = cmark_iter_new(image);
  for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter)) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event != CMARK_EVENT_ENTER || node == image)
      continue;
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_INLINE:
        text += cmark_node_get_literal(node);
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        text += ' ';
        break;
      default:
        break;
    }
  }
  cmark_iter_free(iter);
  return text;
}

cmark_node* text_node(const std::string& literal) {
  cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
  cmark_node_set_literal(text, literal.c_str());
  return text;
}

// Message images must come from the user's homeserver (mxc:// URIs): an image from anywhere else
// would make every reader's client fetch it from that site. Such an image becomes a link to its
// address showing its description, or the bare description when the address is not a link the
// sanitiser keeps or the image already sits inside a link.
void foreign_images_as_links(cmark_node* document) {
  const auto foreign = nodes_where(document, [](cmark_node* node) {
    if (cmark_node_get_type(node) != CMARK_NODE_IMAGE)
      return false;
    const char* url = cmark_node_get_url(node);
    return !is_content_uri(url != nullptr ? url : "");
  });
  // Innermost first, so that an image inside another's description is replaced before the outer
  // one takes its text and is freed.
  for (auto it = foreign.rbegin(); it != foreign.rend(); ++it) {
    cmark_node* image = *it;
    const char* url = cmark_node_get_url(image);
    const std::string target = url != nullptr ? url : "";
    const std::string description = alt_text(image);
    Node replacement;
    if (is_allowed_link(target) && !inside_link(image)) {
      replacement.reset(cmark_node_new(CMARK_NODE_LINK));
      cmark_node_set_url(replacement.get(), target.c_str());
      cmark_node_append_child(replacement.get(), text_node(description));
    } else {
      replacement.reset(text_node(description));
    }
    cmark_node_replace(image, replacement.release());
    cmark_node_free(image);
  }
}

std::string render(cmark_node* document, cmark_parser* parser) {
  const std::unique_ptr<char, TextFree> rendered(
      cmark_render_html(document, kOptions, cmark_parser_get_syntax_extensions(parser)));
  std::string_view html = rendered.get();
  cmark_node* first = cmark_node_first_child(document);
  const bool one_paragraph = first != nullptr && cmark_node_next(first) == nullptr &&
                             cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH;
  if (one_paragraph && html.starts_with(kParagraphOpen) && html.ends_with(kParagraphClose)) {
    html = html.substr(kParagraphOpen.size(),
                       html.size() - kParagraphOpen.size() - kParagraphClose.size());
  }
  while (html.ends_with('\n'))
    html.remove_suffix(1);
  return std::string(html);
}

}  // namespace

std::optional<std::string> markdown_to_html(std::string_view text) {
  const Parser parser = new_parser();
  cmark_parser_feed(parser.get(), text.data(), text.size());
  const Node document(cmark_parser_finish(parser.get()));
  if (holds_no_syntax(document.get(), text))
    return std::nullopt;
  raw_html_as_text(document.get());
  foreign_images_as_links(document.get());
  return render(document.get(), parser.get());
}

}  // namespace halvorsine::sdk::content
