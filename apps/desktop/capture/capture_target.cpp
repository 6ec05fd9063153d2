/*
 * Splits a source id at its first colon and turns it into a kind and a handle, or into an error
 * text. Only the form is checked, not whether such a screen or window exists.
 */
#include "apps/desktop/capture/capture_target.hpp"

#include <charconv>

namespace halvorsine::desktop {

namespace {

std::variant<CaptureTarget, std::string> unknown() {
  return std::string(kUnknownSource);
}

}  // namespace

std::variant<CaptureTarget, std::string> parse_capture_id(std::string_view id) {
  const auto colon = id.find(':');
  if (colon == std::string_view::npos)
    return unknown();
  const auto kind = id.substr(0, colon);
  auto number = id.substr(colon + 1);
  if (!number.empty() && number.front() == '+')
    number.remove_prefix(1);
  // from_chars takes no sign of its own, so "-1", "++1" and "" all stop here.
  std::uint64_t handle = 0;
  // Parsing must consume the whole text: "1a" reads 1 but stops before the "a" and is refused.
  // 18446744073709551616 is one too large and sets the error.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), handle);
  if (number.empty() || error != std::errc{} || end != number.data() + number.size())
    return unknown();
  if (kind == "screen")
    return CaptureTarget{CaptureTarget::Kind::screen, handle};
  if (kind == "window")
    return CaptureTarget{CaptureTarget::Kind::window, handle};
  return unknown();
}

}  // namespace halvorsine::desktop
