/*
 * Turns a JSON colour argument into an Rgba or a ColorError. The JSON type alone picks the reader:
 * a string goes to read_hex, an array to read_array, an object to read_object, and anything else
 * is refused. The array and object readers share one range check, and the first bad part ends the
 * reading, so no partly filled colour gets out.
 */
#include "apps/desktop/lib/background_color.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "apps/desktop/lib/hex_digit.hpp"

namespace halvorsine::desktop {

namespace {

constexpr const char* kHexLengthError =
    "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or "
    "#ffffffff";

std::variant<Rgba, ColorError> read_hex(std::string_view text) {
  if (!text.empty() && text.front() == '#')
    text.remove_prefix(1);
  // The length is measured after one leading "#" is gone. It also keeps the loop below within the
  // eight slots of digits.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8)
    return ColorError{kHexLengthError};
  std::uint8_t digits[8] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto digit = hex_digit(text[i]);
    if (!digit)
      return ColorError{"Invalid hex color: " + std::string(text)};
    digits[i] = *digit;
  }
  // A short digit stands for itself written twice, which is times 17: "a" is 10, and 10 * 17 = 170
  // = 0xaa.
  if (text.size() == 3) {
    return Rgba{static_cast<std::uint8_t>(digits[0] * 17),
                static_cast<std::uint8_t>(digits[1] * 17),
                static_cast<std::uint8_t>(digits[2] * 17), 255};
  }
  auto byte = [&](int index) {
    return static_cast<std::uint8_t>(digits[index * 2] * 16 + digits[index * 2 + 1]);
  };
  return Rgba{byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : std::uint8_t{255}};
}

std::optional<std::uint8_t> component(const nlohmann::json& value) {
  if (!value.is_number_integer())
    return std::nullopt;
  // Fractions are already refused, even 3.0. An unsigned value too large for int64 turns negative
  // here, so the range check refuses it too.
  const auto number = value.get<std::int64_t>();
  if (number < 0 || number > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

std::variant<Rgba, ColorError> read_array(const nlohmann::json& value) {
  if (value.size() != 3 && value.size() != 4) {
    return ColorError{"expected an array of 3 or 4 numbers from 0 to 255"};
  }
  // Alpha starts opaque and is overwritten only when a fourth number is present.
  std::uint8_t parts[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto part = component(value[i]);
    if (!part)
      return ColorError{"expected an array of 3 or 4 numbers from 0 to 255"};
    parts[i] = *part;
  }
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

std::variant<Rgba, ColorError> read_object(const nlohmann::json& value) {
  std::uint8_t parts[4] = {};
  const char* keys[4] = {"red", "green", "blue", "alpha"};
  // All four keys are required, alpha included, unlike in the array form. Keys beyond these are
  // ignored.
  for (int i = 0; i < 4; ++i) {
    auto it = value.find(keys[i]);
    std::optional<std::uint8_t> part;
    if (it != value.end())
      part = component(*it);
    if (!part)
      return ColorError{std::string("expected ") + keys[i] + " as a number from 0 to 255"};
    parts[i] = *part;
  }
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

std::variant<Rgba, ColorError> read_color(const nlohmann::json& value) {
  if (value.is_string())
    return read_hex(value.get_ref<const std::string&>());
  if (value.is_array())
    return read_array(value);
  if (value.is_object())
    return read_object(value);
  return ColorError{"expected a hex colour string, an array of components or an RGBA object"};
}

}  // namespace halvorsine::desktop
