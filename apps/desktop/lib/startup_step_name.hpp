#pragma once

#include <string_view>

namespace halvorsine::desktop {

// Whether a start-up step name sent by the page may go into the shell's log: 1 to 48 characters,
// lower-case letters, digits and dashes only, so nothing else the page holds can be written there.
bool is_plain_step_name(std::string_view step);

}  // namespace halvorsine::desktop
