#pragma once

#include <string_view>

namespace halvorsine::desktop {

// Whether the shell hands this address to the system's default handler: only the schemes
// http, https, mailto and tel (compared without regard to case).
bool is_openable_external(std::string_view url);

}  // namespace halvorsine::desktop
