#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

// What a source id of the listing names: a screen or a window, by the system's handle.
struct CaptureTarget {
  enum class Kind { screen, window };
  Kind kind = Kind::screen;
  std::uint64_t handle = 0;
  bool operator==(const CaptureTarget&) const = default;
};

inline constexpr std::string_view kUnknownSource = "unknown source";
inline constexpr std::string_view kScreenNotFound = "screen not found";
inline constexpr std::string_view kWindowNotFound = "window not found";

// Reads "screen:<n>" or "window:<n>" (n an unsigned 64-bit decimal number, one leading "+"
// allowed); anything else answers "unknown source".
std::variant<CaptureTarget, std::string> parse_capture_id(std::string_view id);

}  // namespace halvorsine::desktop
