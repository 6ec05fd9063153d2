#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "sdk/error.hpp"

namespace halvorsine::calls {

// What kind of failure a call request met, as far as retrying it is concerned.
struct NotFound {};
struct NotSupported {};
struct RateLimited {
  std::uint64_t wait_ms = 0;
};
struct Unreachable {};
struct OtherFailure {
  std::string message;
};
using RequestFailure = std::variant<NotFound, NotSupported, RateLimited, Unreachable, OtherFailure>;

// The longest wait a server's rate limit may impose on one attempt: a larger `retry_after_ms`
// is cut to this, so that no step sleeps for hours on a server's word.
inline constexpr std::uint64_t kLongestRateLimitWaitMs = 60'000;

RequestFailure classify_request_error(const sdk::Error& error);
// The same for the delayed-event requests, where M_FORBIDDEN means the server does not allow
// them.
RequestFailure classify_delayed_event_error(const sdk::Error& error);

// How often one kind of step may meet each retryable failure in a row.
struct RetryBudget {
  std::uint32_t unreachable = 0;   // up to 40
  std::uint32_t rate_limited = 0;  // up to 10
};

// Either try again after `wait_ms`, or give up with `error`.
struct RetryDecision {
  bool retry = false;
  std::uint64_t wait_ms = 0;
  std::string error;
};
RetryDecision retry_step(RetryBudget& budget, const RequestFailure& failure,
                         const std::string& label);

}  // namespace halvorsine::calls
