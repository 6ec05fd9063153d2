/*
 * Feeds written-out stat lines to start_ticks_from_stat, so that the parsing is checked without
 * depending on a real process.
 */
#include "core/client/startup_trace.hpp"

#include <gtest/gtest.h>

namespace halvorsine::client {
namespace {

TEST(StartupTrace, ReadsTheStartTimeAfterTheProgramsName) {
  // Fields 3 to 21, then the start time (field 22) and more.
  const std::string rest = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 99 100";
  EXPECT_EQ(start_ticks_from_stat("1234 (halvorsine)" + rest), 424242u);
  EXPECT_EQ(start_ticks_from_stat("1234 (a name) (with) spaces)" + rest), 424242u);
}

TEST(StartupTrace, AnswersNoneForTextWithoutTheField) {
  EXPECT_FALSE(start_ticks_from_stat(""));
  // Without a closing parenthesis the text is refused before any field is counted.
  EXPECT_FALSE(start_ticks_from_stat("1234 halvorsine S 1 2 3"));
  EXPECT_FALSE(start_ticks_from_stat("1234 (halvorsine) S 1 2 3"));
  // Here field 22 is reached but holds a letter, so the digit check refuses it.
  EXPECT_FALSE(
      start_ticks_from_stat("1234 (halvorsine) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x"));
}

}  // namespace
}  // namespace halvorsine::client
