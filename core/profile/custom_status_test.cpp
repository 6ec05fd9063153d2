/*
 * Checks how a floating-point expiry becomes an unsigned one, at both ends of the range and for
 * NaN.
 */
#include "core/profile/custom_status.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorsine::profile {
namespace {

TEST(StatusExpiry, TruncatedTowardZeroAndHeldWithinTheRange) {
  constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(status_expiry_from(1'700'000'000'000.9), 1'700'000'000'000u);
  EXPECT_EQ(status_expiry_from(-1), 0u);
  EXPECT_EQ(status_expiry_from(std::nan("")), 0u);
  // This is 2^64, one above the largest value, and the first double that is clamped.
  EXPECT_EQ(status_expiry_from(18446744073709551616.0), kLargest);
  EXPECT_EQ(status_expiry_from(1e30), kLargest);
}

}  // namespace
}  // namespace halvorsine::profile
