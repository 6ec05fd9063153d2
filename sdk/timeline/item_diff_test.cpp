/*
 * Exercises edit_to by comparing lists before and after an edit and counting the diffs it records.
 * The small factories build items whose ids drive the matching, and diffs_between does the shared
 * checking and hands back the recorded batch. The tests then look at the number and kind of diffs,
 * since a correct end result alone would also pass with one big reset.
 */
#include "sdk/timeline/item_diff.hpp"

#include <gtest/gtest.h>

#include "sdk/observable/vector_diff.hpp"

namespace halvorsine::sdk::timeline {
namespace {

TimelineItem item(const std::string& id, std::uint64_t ts = 1) {
  EventItem event;
  event.id = id;
  event.timestamp = ts;
  return {event};
}

TimelineItem marker() {
  return {ReadMarker{"read-marker"}};
}

TimelineItem divider(const std::string& id) {
  return {DateDivider{id, 0}};
}

// Edits `before` into `after` and checks that the recorded diffs rebuild `after` from `before`.
VectorDiffBatch<TimelineItem> diffs_between(std::vector<TimelineItem> before,
                                            const std::vector<TimelineItem>& after) {
  std::vector<TimelineItem> edited = before;
  VectorDiffBatch<TimelineItem> changes;
  VectorEditor<TimelineItem> editor(edited, changes);
  edit_to(editor, after);
  EXPECT_EQ(edited, after);
  std::vector<TimelineItem> replayed = std::move(before);
  // Replaying the batch on an untouched copy shows that a reader who sees just the diffs ends with
  // the same list as the edited one.
  for (const auto& change : changes)
    EXPECT_TRUE(apply_diff(replayed, change));
  EXPECT_EQ(replayed, after);
  return changes;
}

TEST(ItemDiff, EachKindOfChangeBecomesTheNarrowestDiff) {
  const std::vector<TimelineItem> base = {item("a"), item("b"), item("c"), marker(), item("d")};
  struct Case {
    const char* what;
    std::vector<TimelineItem> after;
    std::size_t diffs;
  };
  // The two older items cost one insert each, so 2. The moved marker is also 2: at index 3 the
  // edit finds "d" further on, removes it from index 4 and inserts it at 3.
  const std::vector<Case> cases = {
      {"nothing", base, 0},
      {"new at the end",
       {item("a"), item("b"), item("c"), marker(), item("d"), item("e"), item("f")},
       1},
      {"older in front",
       {item("y"), item("z"), item("a"), item("b"), item("c"), marker(), item("d")},
       2},
      {"one changed", {item("a"), item("b", 2), item("c"), marker(), item("d")}, 1},
      {"one gone", {item("a"), item("c"), marker(), item("d")}, 1},
      {"marker moved", {item("a"), item("b"), item("c"), item("d"), marker()}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(diffs_between(base, c.after).size(), c.diffs);
  }
  const auto appended = diffs_between(base, cases[1].after);
  EXPECT_TRUE(std::holds_alternative<diff::Append<TimelineItem>>(appended[0]));
  const auto changed = diffs_between(base, cases[3].after);
  ASSERT_TRUE(std::holds_alternative<diff::Set<TimelineItem>>(changed[0]));
  EXPECT_EQ(std::get<diff::Set<TimelineItem>>(changed[0]).index, 1u);
}

TEST(ItemDiff, AnOldListWithARepeatedIdStillEndsExactlyAsTheNewOne) {
  // A day shown twice once left its second divider behind the new last item.
  diffs_between({divider("date:Y"), item("a"), divider("date:T"), item("b"), divider("date:Y"),
                 item("txn:x")},
                {divider("date:Y"), item("a"), divider("date:T"), item("b"), item("c")});
}

TEST(ItemDiff, AMostlyNewListIsOneReset) {
  // One of three ids is shared, and 1 * 2 is less than 3, so edit_to takes the reset branch.
  const auto changes =
      diffs_between({item("a"), item("b"), item("c")}, {item("x"), item("y"), item("c")});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<diff::Reset<TimelineItem>>(changes[0]));
}

}  // namespace
}  // namespace halvorsine::sdk::timeline
