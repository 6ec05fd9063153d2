/*
 * Answers by fixed tables what may stay of a message's HTML. An element name is looked for among
 * the kept names, then among the dropped ones, and a name in neither is unwrapped; attributes have
 * their own table, keyed by element. Lookups compare bytes exactly, so `DIV` does not match `div`
 * and callers must lower-case names first. Nothing here changes after start-up.
 */
#include "sdk/content/matrix_html_allowlist.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace halvorsine::sdk::content {
namespace {

constexpr auto kKeptElements = std::to_array<std::string_view>({
    "font", "del", "h1",     "h2",      "h3",  "h4",   "h5",  "h6",      "blockquote", "p",
    "a",    "ul",  "ol",     "sup",     "sub", "li",   "b",   "i",       "u",          "strong",
    "em",   "s",   "strike", "code",    "hr",  "br",   "div", "table",   "thead",      "tbody",
    "tr",   "th",  "td",     "caption", "pre", "span", "img", "details", "summary",
});

constexpr auto kDroppedElements = std::to_array<std::string_view>({
    "script",   "style",    "head",     "title",   "iframe",   "object", "embed",
    "noscript", "template", "textarea", "select",  "datalist", "svg",    "math",
    "applet",   "frame",    "frameset", "noembed", "noframes",
});

// Independent of the two tables above: `br` is void and kept, `embed` void and dropped, `input`
// void and unwrapped.
constexpr auto kVoidElements = std::to_array<std::string_view>(
    {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
     "keygen", "link", "meta", "param", "source", "track", "wbr"});

struct AttributeList {
  std::string_view element;
  std::initializer_list<std::string_view> attributes;
};

// An element without an entry, such as `p`, admits no attribute. Give an element one entry only,
// as the lookup stops at the first match.
const std::array<AttributeList, 7> kAttributes = {{
    {"font", {"data-mx-bg-color", "data-mx-color", "color"}},
    {"span", {"data-mx-bg-color", "data-mx-color", "data-mx-spoiler", "data-mx-maths"}},
    {"a", {"name", "target", "href"}},
    {"img", {"width", "height", "alt", "title", "src"}},
    {"ol", {"start"}},
    {"code", {"class"}},
    {"div", {"data-mx-maths"}},
}};

template <class List>
bool contains(const List& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

ElementRule element_rule(std::string_view element) {
  if (contains(kKeptElements, element))
    return ElementRule::kKeep;
  if (contains(kDroppedElements, element))
    return ElementRule::kDrop;
  return ElementRule::kUnwrap;
}

bool is_void_element(std::string_view element) {
  return contains(kVoidElements, element);
}

bool is_allowlisted_attribute(std::string_view element, std::string_view attribute) {
  // `img` with `src` stops at the fourth entry and answers true; `p` with `class` passes all seven
  // and answers false.
  for (const auto& list : kAttributes) {
    if (list.element == element)
      return contains(list.attributes, attribute);
  }
  return false;
}

}  // namespace halvorsine::sdk::content
