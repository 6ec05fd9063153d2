/*
 * Escapes in one pass over the input, so the entities it writes are not escaped again.
 */
#include "apps/desktop/lib/notification_text.hpp"

namespace halvorsine::desktop {

std::string notification_plain_text(std::string_view text) {
  std::string safe;
  // A lower bound: each entity is longer than the character it replaces.
  safe.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        safe += "&amp;";
        break;
      case '<':
        safe += "&lt;";
        break;
      case '>':
        safe += "&gt;";
        break;
      default:
        safe += c;
    }
  }
  return safe;
}

}  // namespace halvorsine::desktop
