/*
 * Reads event timestamps tolerantly and computes the oldest one a notification stream accepts,
 * with 0 as the floor of both.
 */
#include "core/notifications/event_timestamp.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::notifications {

std::uint64_t event_timestamp(const nlohmann::json& event) {
  if (!event.is_object())
    return 0;
  const auto ts = event.find("origin_server_ts");
  if (ts == event.end())
    return 0;
  if (ts->is_number_unsigned())
    return ts->get<std::uint64_t>();
  if (ts->is_number_integer() && ts->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(ts->get<std::int64_t>());
  return 0;
}

std::uint64_t notification_cutoff(std::uint64_t now_ms) {
  constexpr std::uint64_t kLookBack = 60'000;
  // Compared first because unsigned subtraction would wrap: 59,000 gives 0, while 61,000 gives
  // 1,000.
  return now_ms < kLookBack ? 0 : now_ms - kLookBack;
}

}  // namespace halvorsine::notifications
