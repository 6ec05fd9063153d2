/*
 * Reads a JSON integer from 0 upwards whether nlohmann holds it as unsigned, as after parsing "5",
 * or signed, as in `json(5)`.
 */
#include "sdk/rooms/json_integer.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::rooms {

std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& value) {
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace halvorsine::sdk::rooms
