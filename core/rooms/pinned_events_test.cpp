/*
 * Runs changed_pins over a table of lists, with no client or server.
 */
#include "core/rooms/pinned_events.hpp"

#include <gtest/gtest.h>

namespace halvorsine::rooms {
namespace {

using List = std::vector<std::string>;

TEST(PinnedEvents, ChangesTheListOnlyWhenThePinChanges) {
  struct Case {
    List pinned;
    std::string id;
    bool pin;
    std::optional<List> expected;
  };
  // Covers both unchanged cases, where nothing is expected back, and a list holding "$a" twice,
  // from which unpinning takes just the first.
  const Case cases[] = {
      {{}, "$a", true, List{"$a"}},
      {{"$a"}, "$b", true, List{"$a", "$b"}},
      {{"$a", "$b"}, "$a", true, std::nullopt},
      {{"$a", "$b", "$c"}, "$b", false, List{"$a", "$c"}},
      {{"$a", "$b", "$a"}, "$a", false, List{"$b", "$a"}},
      {{"$a"}, "$z", false, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(changed_pins(c.pinned, c.id, c.pin), c.expected) << c.id << " " << c.pin;
}

}  // namespace
}  // namespace halvorsine::rooms
