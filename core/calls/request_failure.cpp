/*
 * Sorts an SDK error into one of five failure kinds, then decides from the kind and a RetryBudget
 * whether a step is tried again and after what wait. The error is classified first, by the
 * function that fits the request, and the result goes to retry_step. Nothing here sleeps or resets
 * a budget: the wait is only returned and the counters only grow.
 */
#include "core/calls/request_failure.hpp"

#include <algorithm>

namespace halvorsine::calls {
namespace {

constexpr std::uint32_t kUnreachableLimit = 40;
constexpr std::uint32_t kRateLimitedLimit = 10;
constexpr std::uint64_t kUnreachableWaitMs = 3'000;
constexpr std::uint64_t kDefaultRateLimitWaitMs = 5'000;

bool is_server_error(unsigned status) {
  return status >= 500 && status <= 599;
}

// The error code is looked at before the status, so M_LIMIT_EXCEEDED with status 503 is still
// RateLimited. An unlisted code with a status outside 500 to 599 ends as OtherFailure.
RequestFailure classify(const sdk::Error& error, bool forbidden_is_unsupported) {
  if (const auto* matrix = error.matrix_error()) {
    if (matrix->errcode == "M_LIMIT_EXCEEDED")
      return RateLimited{std::min(matrix->retry_after_ms.value_or(kDefaultRateLimitWaitMs),
                                  kLongestRateLimitWaitMs)};
    if (matrix->errcode == "M_NOT_FOUND")
      return NotFound{};
    if (matrix->errcode == "M_UNRECOGNIZED" ||
        (forbidden_is_unsupported && matrix->errcode == "M_FORBIDDEN"))
      return NotSupported{};
    if (is_server_error(matrix->status))
      return Unreachable{};
  }
  if (const auto* other = std::get_if<sdk::OtherErrorResponse>(&error.kind());
      other && is_server_error(other->status))
    return Unreachable{};
  if (std::holds_alternative<sdk::TransportFailure>(error.kind()))
    return Unreachable{};
  return OtherFailure{error.message()};
}

}  // namespace

RequestFailure classify_request_error(const sdk::Error& error) {
  return classify(error, false);
}

RequestFailure classify_delayed_event_error(const sdk::Error& error) {
  return classify(error, true);
}

RetryDecision retry_step(RetryBudget& budget, const RequestFailure& failure,
                         const std::string& label) {
  const auto give_up = [](std::string text) { return RetryDecision{false, 0, std::move(text)}; };
  if (std::holds_alternative<NotFound>(failure))
    return give_up("not found (" + label + ")");
  if (std::holds_alternative<NotSupported>(failure))
    return give_up("not supported by the server (" + label + ")");
  if (const auto* limited = std::get_if<RateLimited>(&failure)) {
    // Tested before counting: at 9 the retry is granted and the count becomes 10, and the next
    // failure gives up. Rate limits use up none of the unreachable tries.
    if (budget.rate_limited >= kRateLimitedLimit)
      return give_up("rate limited too often (" + label + ")");
    ++budget.rate_limited;
    return {true, limited->wait_ms, {}};
  }
  if (std::holds_alternative<Unreachable>(failure)) {
    if (budget.unreachable >= kUnreachableLimit)
      return give_up("the server can't be reached (" + label + ")");
    ++budget.unreachable;
    return {true, kUnreachableWaitMs, {}};
  }
  // The other four kinds have returned above, so std::get can't throw here.
  return give_up(label + ": " + std::get<OtherFailure>(failure).message);
}

}  // namespace halvorsine::calls
