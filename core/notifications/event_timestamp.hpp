#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace halvorsine::notifications {

// The event's `origin_server_ts` as a non-negative integer; 0 when it is missing, negative,
// fractional or not a number.
std::uint64_t event_timestamp(const nlohmann::json& event);

// The oldest timestamp a stream started at `now_ms` announces: one minute earlier, or 0.
std::uint64_t notification_cutoff(std::uint64_t now_ms);

}  // namespace halvorsine::notifications
