#pragma once

#include <map>
#include <set>
#include <string>

namespace halvorsine::sdk::content {

// How `sanitize_matrix_html` treats what the Matrix allowlist leaves open.
struct SanitizerOptions {
  // Removes `mx-reply` elements with everything inside them (the quoted reply fallback of older
  // clients). When off, an `mx-reply` that opens the fragment is kept; elsewhere it is unwrapped.
  bool remove_reply_fallback = true;
  // Attributes allowed beyond the allowlist, by lower-case element name. Their values pass through
  // the same checks as the allowlist's (link, media, colour and class rules go by attribute name);
  // any other attribute keeps its value as written, so only inert attributes belong here.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> extra_attributes;
};

}  // namespace halvorsine::sdk::content
