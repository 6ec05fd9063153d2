#pragma once

#include <gumbo.h>

#include <string>

namespace halvorsine::sdk::content {

// The text of the children of `root` in document order, escaped, without any markup or comments.
// Walks the tree without recursion.
std::string write_fragment_text(const GumboNode& root);

}  // namespace halvorsine::sdk::content
