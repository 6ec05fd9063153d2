/*
 * Checks the order that sort_devices gives, from a table of small lists. The devices carry only
 * the fields the sort reads, plus an id to tell them apart in the result.
 */
#include "core/encryption/own_devices.hpp"

#include <gtest/gtest.h>

namespace halvorsine::encryption {
namespace {

// A seen value of std::nullopt stands for a device that was never seen.
records::DeviceInfo device(std::string id, std::optional<std::uint64_t> seen,
                           bool current = false) {
  records::DeviceInfo info;
  info.device_id = std::move(id);
  info.last_seen_ts = seen;
  info.is_current = current;
  return info;
}

std::vector<std::string> ids(const std::vector<records::DeviceInfo>& devices) {
  std::vector<std::string> found;
  for (const auto& d : devices)
    found.push_back(d.device_id);
  return found;
}

TEST(SortDevices, CurrentFirstThenLatestSeenThenNeverSeenInTheServersOrder) {
  struct Case {
    // Printed when the case fails, to tell which row it was.
    const char* what;
    std::vector<records::DeviceInfo> listed;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {"seen times, a never-seen one, the current one without a time",
       {device("old", 1000), device("never", std::nullopt), device("this", std::nullopt, true),
        device("new", 2000)},
       {"this", "new", "old", "never"}},
      {"never-seen devices keep the server's order",
       {device("b", std::nullopt), device("a", std::nullopt), device("c", 5)},
       {"c", "b", "a"}},
      {"times compare as unsigned numbers",
       {device("small", 1), device("huge", UINT64_MAX)},
       {"huge", "small"}},
      {"equal times keep the server's order", {device("x", 7), device("y", 7)}, {"x", "y"}},
  };
  // Each case is copied, since the table is const and the sort works in place.
  for (auto c : cases) {
    sort_devices(c.listed);
    EXPECT_EQ(ids(c.listed), c.sorted) << c.what;
  }
}

}  // namespace
}  // namespace halvorsine::encryption
