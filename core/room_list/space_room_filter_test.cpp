/*
 * Runs the combined filter over hand-made rooms and compares the ids that pass. The passing helper
 * builds the filter without a space service and keeps the input order, so expected lists follow
 * the order in which mixed_rooms returns its rooms. That set is shared by several tests: a room
 * added there changes their expected results.
 */
#include "core/room_list/space_room_filter.hpp"

#include <gtest/gtest.h>

namespace halvorsine::room_list {
namespace {

using sdk::room_list::RoomListItem;
using sdk::rooms::Membership;

// The id doubles as the display name, so a room has a name to match unless a test replaces it.
RoomListItem room(std::string id, Membership membership = Membership::join) {
  RoomListItem item;
  item.info.room_id = std::move(id);
  item.info.membership = membership;
  item.display_name = item.info.room_id;
  return item;
}

// The rooms of `rooms` that pass the filter built for `filter`, by id.
std::vector<std::string> passing(const records::RoomFilter& filter,
                                 const std::vector<RoomListItem>& rooms) {
  const auto test = room_list_filter_for(filter, nullptr);
  std::vector<std::string> ids;
  for (const auto& item : rooms)
    if (test(item))
      ids.push_back(item.room_id());
  return ids;
}

// One room of each kind that the fixed tests and the kinds tell apart.
std::vector<RoomListItem> mixed_rooms() {
  auto space = room("!space");
  space.info.room_type = "m.space";
  // Only joined spaces are hidden, so this invitation to a space is expected in the default list
  // and among the invites.
  auto space_invite = room("!space-invite", Membership::invite);
  space_invite.info.room_type = "m.space";
  auto dm = room("!dm");
  dm.info.direct_targets = {"@b:hs"};
  auto favourite = room("!fav");
  favourite.info.is_favourite = true;
  auto unread = room("!unread");
  unread.unread.notifications = 2;
  // Its counts stay zero, so only the mark can make it pass the unread test.
  auto marked = room("!marked");
  marked.info.marked_unread = true;
  auto replaced = room("!old");  // its successor was joined
  replaced.info.successor_room_id = "!new";
  replaced.successor_membership = Membership::join;
  auto upgrade_offered = room("!old2");  // the successor is only an invitation
  upgrade_offered.info.successor_room_id = "!new2";
  upgrade_offered.successor_membership = Membership::invite;
  // This room is itself an invitation, and so is its successor. The default filter is expected to
  // hide it, while the joined room !old2 with an invited successor stays.
  auto left_replaced = room("!old3", Membership::invite);
  left_replaced.successor_membership = Membership::invite;
  return {room("!joined"),
          room("!left", Membership::leave),
          room("!banned", Membership::ban),
          room("!invite", Membership::invite),
          room("!knock", Membership::knock),
          space,
          space_invite,
          dm,
          favourite,
          unread,
          marked,
          replaced,
          upgrade_offered,
          left_replaced};
}

TEST(RoomListFilter, TheDefaultFilterHidesLeftSupersededAndJoinedSpaceRooms) {
  // Nine of the fourteen rooms remain; !left, !banned, !space, !old and !old3 drop out.
  EXPECT_EQ(passing({}, mixed_rooms()),
            (std::vector<std::string>{"!joined", "!invite", "!knock", "!space-invite", "!dm",
                                      "!fav", "!unread", "!marked", "!old2"}));
}

TEST(RoomListFilter, KindsAddTheirTest) {
  using records::RoomKind;
  const auto rooms = mixed_rooms();
  EXPECT_EQ(passing({RoomKind::kPeople, {}, {}}, rooms), std::vector<std::string>{"!dm"});
  EXPECT_EQ(passing({RoomKind::kFavourites, {}, {}}, rooms), std::vector<std::string>{"!fav"});
  // Either a notification count or the mark is enough.
  EXPECT_EQ(passing({RoomKind::kUnread, {}, {}}, rooms),
            (std::vector<std::string>{"!unread", "!marked"}));
  EXPECT_EQ(passing({RoomKind::kInvites, {}, {}}, rooms),
            (std::vector<std::string>{"!invite", "!space-invite"}));
  // People and groups together are every room the fixed tests let through.
  auto groups = passing({RoomKind::kGroups, {}, {}}, rooms);
  // Adding the one direct chat should restore the default result. Both lists are sorted first,
  // because the id is appended at the end and not at its original place.
  groups.push_back("!dm");
  std::sort(groups.begin(), groups.end());
  auto all = passing({}, rooms);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(groups, all);
}

TEST(RoomListFilter, QueryMatchesNormalisedNamesAndBlanksAddNothing) {
  auto cafe = room("!cafe");
  cafe.display_name = "Café Émile";
  auto unnamed = room("!unnamed");
  unnamed.display_name.reset();
  const std::vector<RoomListItem> rooms = {cafe, unnamed, room("!other")};
  // The outer white space is trimmed, and the rest matches across case and accents. The room
  // without a name does not match.
  EXPECT_EQ(passing({records::RoomKind::kAll, {}, std::string("  cafe emi\t")}, rooms),
            std::vector<std::string>{"!cafe"});
  // The no-break space is trimmed too, which leaves no query, so even the unnamed room passes.
  EXPECT_EQ(passing({records::RoomKind::kAll, {}, std::string(" \xC2\xA0 ")}, rooms).size(), 3u);
}

TEST(RoomListFilter, ASpaceTheServiceDoesNotListShowsNoRoom) {
  // No service is passed in, so the space has no children and the id test rejects every room.
  EXPECT_TRUE(
      passing({records::RoomKind::kAll, std::string("!nowhere"), {}}, mixed_rooms()).empty());
}

}  // namespace
}  // namespace halvorsine::room_list
