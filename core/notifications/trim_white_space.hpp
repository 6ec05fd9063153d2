#pragma once

#include <string>
#include <string_view>

namespace halvorsine::notifications {

// The text without the Unicode white space (White_Space) at its start and end.
std::string trim_white_space(std::string_view text);

}  // namespace halvorsine::notifications
