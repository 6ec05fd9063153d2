#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>

#include "apps/desktop/lib/rgba.hpp"

namespace halvorsine::desktop {

// Why a colour argument was refused.
struct ColorError {
  std::string reason;
};

// Reads the colour of `set_background_color`: a hex string with or without "#" (3, 6 or 8
// digits), an array of three or four numbers 0-255, or an object with red, green, blue, alpha.
std::variant<Rgba, ColorError> read_color(const nlohmann::json& value);

}  // namespace halvorsine::desktop
