/*
 * Works on single bytes, so multi-byte UTF-8 passes through unchanged, and text that already holds
 * a reference is escaped again: `&lt;` becomes `&amp;lt;`.
 */
#include "sdk/content/html_escape.hpp"

namespace halvorsine::sdk::content {

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace halvorsine::sdk::content
