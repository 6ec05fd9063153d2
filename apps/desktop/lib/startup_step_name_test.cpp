/*
 * Pins the 48-character limit from both sides and tries names with characters outside the allowed
 * set.
 */
#include "apps/desktop/lib/startup_step_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorsine::desktop {
namespace {

TEST(StartupStepName, TakesOnlyShortPlainNames) {
  EXPECT_TRUE(is_plain_step_name("room-list-rows-painted"));
  EXPECT_TRUE(is_plain_step_name(std::string(48, 'a')));
  // The last name is built with an explicit length of 3, so its zero byte stays inside the string.
  for (const std::string& refused :
       std::vector<std::string>{"", std::string(49, 'a'), "Room", "rows painted", "rows\npainted",
                                "@user:server", "step\x1b[2J", std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_step_name(refused)) << refused;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
