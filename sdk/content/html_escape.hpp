#pragma once

#include <string>
#include <string_view>

namespace halvorsine::sdk::content {

// Appends text with `&`, `<`, `>` and `"` written as character references, so that it reads back
// as the same text in element content and inside a double-quoted attribute value.
void append_escaped(std::string& out, std::string_view text);

}  // namespace halvorsine::sdk::content
