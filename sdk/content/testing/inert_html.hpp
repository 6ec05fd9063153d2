#pragma once

#include <gumbo.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/content/fragment_writer.hpp"
#include "sdk/content/html_fragment.hpp"
#include "sdk/content/matrix_html_allowlist.hpp"

namespace halvorsine::sdk::content::testing {

inline std::string lower_name(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN)
    return gumbo_normalized_tagname(element.tag);
  GumboStringPiece tag = element.original_tag;
  gumbo_tag_from_original_text(&tag);
  std::string name(tag.data, tag.length);
  for (char& c : name)
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

// An attribute value as a URL parser reads its scheme: without spaces and control characters,
// lower-cased.
inline std::string compact_lower(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (static_cast<unsigned char>(c) <= 0x20)
      continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

inline bool is_script_url(std::string_view value) {
  const std::string url = compact_lower(value);
  return url.starts_with("javascript:") || url.starts_with("vbscript:") || url.starts_with("data:");
}

// Parses HTML as a browser would and walks the tree: answers the first fault that `check` finds
// in an element (given its depth, 1 for the fragment's top level), "a comment" for a comment
// when comments count as faults, or the empty text.
template <class Check>
std::string first_fault(std::string_view html, bool comments_are_faults, Check check) {
  const auto fragment = HtmlFragment::parse(html, std::size_t{1} << 32);
  if (!fragment)
    return "the HTML does not parse";
  struct Entry {
    const GumboNode* node;
    std::size_t depth;
  };
  std::vector<Entry> pending;
  const GumboVector& top = fragment->root().v.element.children;
  for (unsigned i = 0; i < top.length; ++i) {
    pending.push_back({static_cast<const GumboNode*>(top.data[i]), 1});
  }
  while (!pending.empty()) {
    const Entry entry = pending.back();
    pending.pop_back();
    if (entry.node->type == GUMBO_NODE_COMMENT && comments_are_faults)
      return "a comment";
    if (entry.node->type != GUMBO_NODE_ELEMENT && entry.node->type != GUMBO_NODE_TEMPLATE) {
      continue;
    }
    const GumboElement& element = entry.node->v.element;
    if (std::string fault = check(element, entry.depth); !fault.empty())
      return fault;
    for (unsigned i = 0; i < element.children.length; ++i) {
      pending.push_back({static_cast<const GumboNode*>(element.children.data[i]), entry.depth + 1});
    }
  }
  return {};
}

// Sanitised HTML is inert: only allowlisted HTML elements (and `mx-reply` when `reply_allowed`),
// no comments, no event handler or style attribute, no script or data link, no image from outside
// the content repository, no nesting deeper than the cap.
inline std::string inertness_fault(std::string_view html, bool reply_allowed = false) {
  return first_fault(html, true, [&](const GumboElement& element, std::size_t depth) {
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
      return std::string("a foreign element");
    const std::string name = lower_name(element);
    const bool reply = reply_allowed && name == "mx-reply";
    if (!reply && element_rule(name) != ElementRule::kKeep)
      return "element <" + name + ">";
    if (depth > kMaxElementNesting)
      return std::string("nesting deeper than the cap");
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string_view attribute_name = attribute->name;
      if (attribute_name.starts_with("on"))
        return "handler " + std::string(attribute_name);
      if (attribute_name == "style")
        return std::string("a style attribute");
      if (attribute_name == "href" && is_script_url(attribute->value)) {
        return std::string("a script link");
      }
      if (attribute_name == "src" && !compact_lower(attribute->value).starts_with("mxc://")) {
        return std::string("an outside image");
      }
    }
    return std::string();
  });
}

// Rendered Markdown runs nothing: no element that carries script, styles or other documents, no
// event handler, no script or data link.
inline std::string script_fault(std::string_view html) {
  return first_fault(html, false, [](const GumboElement& element, std::size_t) {
    const std::string name = lower_name(element);
    if (element_rule(name) == ElementRule::kDrop)
      return "element <" + name + ">";
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string_view attribute_name = attribute->name;
      if (attribute_name.starts_with("on"))
        return "handler " + std::string(attribute_name);
      if ((attribute_name == "href" || attribute_name == "src") &&
          is_script_url(attribute->value)) {
        return std::string("a script link");
      }
    }
    return std::string();
  });
}

}  // namespace halvorsine::sdk::content::testing
