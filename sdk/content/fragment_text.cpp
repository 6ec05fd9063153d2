/*
 * Collects text with an explicit stack of nodes, so deep markup cannot exhaust the call stack. The
 * root is read as an element without a check of its type, so the caller must pass one.
 */
#include "sdk/content/fragment_text.hpp"

#include <vector>

#include "sdk/content/html_escape.hpp"

namespace halvorsine::sdk::content {

std::string write_fragment_text(const GumboNode& root) {
  std::string out;
  std::vector<const GumboNode*> pending;
  const auto push_children = [&](const GumboNode& node) {
    const GumboVector& children = node.v.element.children;
    // Pushed last to first, so that the first child is popped first and the output keeps document
    // order.
    for (unsigned i = children.length; i > 0; --i) {
      pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
  };
  push_children(root);
  while (!pending.empty()) {
    const GumboNode& node = *pending.back();
    pending.pop_back();
    switch (node.type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        append_escaped(out, node.v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        push_children(node);
        break;
      case GUMBO_NODE_DOCUMENT:
      case GUMBO_NODE_COMMENT:
        break;
    }
  }
  return out;
}

}  // namespace halvorsine::sdk::content
