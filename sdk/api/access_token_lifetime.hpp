#pragma once

// How long a new access token lives, as the sign-in, registration and refresh answers give it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {

// `expires_in_ms` of `answer`; none when it is missing or no whole number. A lifetime past what
// milliseconds can hold is cut to the longest one.
inline std::optional<std::chrono::milliseconds> access_token_lifetime(
    const nlohmann::json& answer) {
  const auto value = unsigned_field(answer, "expires_in_ms");
  if (!value)
    return std::nullopt;
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(std::min<std::uint64_t>(*value, INT64_MAX)));
}

}  // namespace halvorsine::sdk::api
