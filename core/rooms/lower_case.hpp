#pragma once

#include <string>
#include <string_view>

namespace halvorsine::rooms {

// The text with every character turned to lower case by the Unicode simple lower-case mapping,
// in UTF-8. Bytes that are not valid UTF-8 are kept as they are.
std::string unicode_lower(std::string_view text);

}  // namespace halvorsine::rooms
