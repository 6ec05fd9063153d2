#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace halvorsine::sdk::rooms {

// The value as an unsigned integer when it is a JSON integer from 0 upwards (however the
// parser typed it); none for anything else: a negative number, a fraction, text.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& value);

}  // namespace halvorsine::sdk::rooms
