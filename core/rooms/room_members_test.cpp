/*
 * Checks the display order through `sorted_ids`, which sorts its own copy of the records and
 * returns just the user ids, so that each expectation is a short list. One test mixes the ranking
 * rules, the other takes them one by one in a table.
 */
#include "core/rooms/room_members.hpp"

#include <gtest/gtest.h>

namespace halvorsine::rooms {
namespace {

// Fills the record by position; the `std::nullopt` is the avatar URL, which plays no part in
// sorting.
records::Member member(std::string user_id, std::optional<std::string> name,
                       std::optional<std::int64_t> level, bool invited = false) {
  return {std::move(user_id), std::move(name), std::nullopt, level, invited};
}

std::vector<std::string> sorted_ids(std::vector<records::Member> members) {
  sort_members(members);
  std::vector<std::string> ids;
  for (const auto& m : members)
    ids.push_back(m.user_id);
  return ids;
}

using Ids = std::vector<std::string>;

TEST(SortMembers, JoinedBeforeInvitedThenHigherPowerThenName) {
  // The input is in exactly the reverse order. Dora has level 100 but is invited, so she ends
  // last, behind even the level 0 of `@c:x`.
  EXPECT_EQ(sorted_ids({member("@d:x", "Dora", 100, /*invited=*/true), member("@c:x", {}, 0),
                        member("@b:x", "Ben", 50), member("@a:x", "Anna", 100)}),
            (Ids{"@a:x", "@b:x", "@c:x", "@d:x"}));
}

TEST(SortMembers, NamesCompareInLowerCaseAndUnlimitedPowerComesFirst) {
  struct Case {
    const char* what;
    std::vector<records::Member> members;
    Ids expected;
  };
  // Bytes decide after lowering: `1` (0x31) sorts before `@` (0x40), and `@` before `a` (0x61).
  // `Öz` becomes `öz` and falls behind `ög`, as `g` is below `z`; unlowered, `Ö` would come first.
  const Case cases[] = {
      {"lower case", {member("@1:x", "bob", 0), member("@2:x", "Alice", 0)}, {"@2:x", "@1:x"}},
      {"non-ASCII lower case",
       {member("@1:x", "Öz", 0), member("@2:x", "ög", 0)},
       {"@2:x", "@1:x"}},
      {"user id's at sign before letters",
       {member("@2:x", "alice", 0), member("@zed:x", {}, 0)},
       {"@zed:x", "@2:x"}},
      {"digits before the at sign",
       {member("@a:x", {}, 0), member("@2:x", "1st", 0)},
       {"@2:x", "@a:x"}},
      {"a prefix first",
       {member("@1:x", "anna b", 0), member("@2:x", "anna", 0)},
       {"@2:x", "@1:x"}},
      {"an empty name first", {member("@1:x", "a", 0), member("@2:x", "", 0)}, {"@2:x", "@1:x"}},
      {"creators first",
       {member("@1:x", "a", 100), member("@2:x", "z", std::nullopt)},
       {"@2:x", "@1:x"}},
      {"no levels: membership and name only",
       {member("@1:x", "b", {}), member("@2:x", "c", {}, true), member("@3:x", "a", {})},
       {"@3:x", "@1:x", "@2:x"}},
      {"equals keep their order",
       {member("@2:x", "same", 0), member("@1:x", "same", 0)},
       {"@2:x", "@1:x"}},
  };
  // `c.what` is printed on a mismatch, to tell which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(sorted_ids(c.members), c.expected) << c.what;
}

}  // namespace
}  // namespace halvorsine::rooms
