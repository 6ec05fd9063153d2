/*
 * Checks the two conversions that need no client: from a query to its search term, and from a
 * directory entry to its record.
 */
#include "core/rooms/directory_search.hpp"

#include <gtest/gtest.h>

namespace halvorsine::rooms {
namespace {

TEST(DirectorySearch, ABlankQueryHasNoSearchTermAndOthersGoOutUntrimmed) {
  EXPECT_EQ(public_rooms_search_term(""), std::nullopt);
  EXPECT_EQ(public_rooms_search_term("   "), std::nullopt);
  // U+3000 takes three bytes and U+00A0 two, so this also covers the decoding of longer sequences.
  EXPECT_EQ(public_rooms_search_term("\t\n\u3000\u00a0"), std::nullopt);
  EXPECT_EQ(public_rooms_search_term(" word "), " word ");
  EXPECT_EQ(public_rooms_search_term("\u3000x"), "\u3000x");
}

TEST(DirectorySearch, AnEntryWithoutJoinRuleIsPublicAndASpaceIsMarked) {
  sdk::room_actions::PublicRoomsChunk chunk;
  chunk.room_id = "!r:x";
  chunk.joined_members = 3;
  chunk.room_type = "m.space";
  // Passed as a copy, so `chunk` stays whole for the second half of the test.
  const auto room = public_room_record(chunk);
  EXPECT_EQ(room.id, "!r:x");
  EXPECT_EQ(room.join_rule, "public");
  EXPECT_TRUE(room.is_space);
  EXPECT_EQ(room.alias, std::nullopt);
  EXPECT_EQ(room.member_count, 3u);

  chunk.join_rule = "knock";
  chunk.room_type = "m.other";
  const auto knock = public_room_record(chunk);
  EXPECT_EQ(knock.join_rule, "knock");
  EXPECT_FALSE(knock.is_space);
}

}  // namespace
}  // namespace halvorsine::rooms
