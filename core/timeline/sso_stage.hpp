#pragma once

#include <string_view>

namespace halvorsine::timeline {

// Whether an interactive-authentication stage is single sign-on (stable or unstable name).
bool is_sso_stage(std::string_view stage);

}  // namespace halvorsine::timeline
