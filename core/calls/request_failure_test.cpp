/*
 * Checks the classifiers and retry_step on errors made by hand, with no server and no clock. The
 * first two tests cover how an error becomes a failure kind and how long a rate limit may hold a
 * step; the last one feeds failure kinds straight into retry_step and counts the tries.
 */
#include "core/calls/request_failure.hpp"

#include <gtest/gtest.h>

namespace halvorsine::calls {
namespace {

sdk::Error matrix_error(unsigned status, std::string errcode,
                        std::optional<std::uint64_t> retry_after_ms = std::nullopt) {
  return sdk::MatrixErrorResponse{status, std::move(errcode), "text", retry_after_ms, "{}"};
}

TEST(ClassifyRequestError, SortsFailuresByWhatRetryingCanDo) {
  EXPECT_TRUE(
      std::holds_alternative<NotFound>(classify_request_error(matrix_error(404, "M_NOT_FOUND"))));
  EXPECT_TRUE(std::holds_alternative<NotSupported>(
      classify_request_error(matrix_error(400, "M_UNRECOGNIZED"))));
  // M_UNKNOWN is none of the named codes, so the status decides: 502 can be retried, while 400 in
  // the next check can't.
  EXPECT_TRUE(
      std::holds_alternative<Unreachable>(classify_request_error(matrix_error(502, "M_UNKNOWN"))));
  EXPECT_TRUE(
      std::holds_alternative<OtherFailure>(classify_request_error(matrix_error(400, "M_UNKNOWN"))));
  // An error page without a Matrix error code is judged by its status alone.
  EXPECT_TRUE(std::holds_alternative<Unreachable>(
      classify_request_error(sdk::OtherErrorResponse{503, "<html>"})));
  EXPECT_TRUE(
      std::holds_alternative<Unreachable>(classify_request_error(sdk::Error::transport("x"))));
  // M_FORBIDDEN means "not allowed here" only for the delayed-event requests.
  EXPECT_TRUE(std::holds_alternative<OtherFailure>(
      classify_request_error(matrix_error(403, "M_FORBIDDEN"))));
  EXPECT_TRUE(std::holds_alternative<NotSupported>(
      classify_delayed_event_error(matrix_error(403, "M_FORBIDDEN"))));
}

TEST(ClassifyRequestError, BoundsTheRateLimitWait) {
  const auto wait = [](std::optional<std::uint64_t> retry_after) {
    return std::get<RateLimited>(
               classify_request_error(matrix_error(429, "M_LIMIT_EXCEEDED", retry_after)))
        .wait_ms;
  };
  EXPECT_EQ(wait(std::nullopt), 5'000u);
  // A given 0 is kept and means no wait; only a missing value gets the 5000 ms default.
  EXPECT_EQ(wait(0), 0u);
  EXPECT_EQ(wait(1'500), 1'500u);
  // A server asking for hours gets a minute at most.
  EXPECT_EQ(wait(10'000'000), kLongestRateLimitWaitMs);
}

TEST(RetryStep, GivesEachFailureItsBudget) {
  RetryBudget budget;
  // Uses up the rate limit tries: calls 1 to 10 are granted and the eleventh is refused.
  for (int attempt = 0; attempt < 10; ++attempt)
    EXPECT_TRUE(retry_step(budget, RateLimited{7}, "step").retry);
  EXPECT_EQ(retry_step(budget, RateLimited{7}, "step").error, "rate limited too often (step)");
  // The same budget still grants all 40 unreachable tries, which shows that the two counts are
  // independent.
  for (int attempt = 0; attempt < 40; ++attempt) {
    const auto decision = retry_step(budget, Unreachable{}, "step");
    EXPECT_TRUE(decision.retry);
    EXPECT_EQ(decision.wait_ms, 3'000u);
  }
  EXPECT_EQ(retry_step(budget, Unreachable{}, "step").error, "the server can't be reached (step)");
  RetryBudget fresh;
  EXPECT_EQ(retry_step(fresh, NotFound{}, "a").error, "not found (a)");
  EXPECT_EQ(retry_step(fresh, NotSupported{}, "a").error, "not supported by the server (a)");
  EXPECT_EQ(retry_step(fresh, OtherFailure{"refused"}, "a").error, "a: refused");
  // Failures that are given up at once leave both counters untouched.
  EXPECT_EQ(fresh.rate_limited + fresh.unreachable, 0u);
}

}  // namespace
}  // namespace halvorsine::calls
