/*
 * Checks the permissions against hand-built power levels, where each test sets the levels it
 * depends on and leaves the rest at their defaults. Between them the tests cover the exact
 * boundary, the two-part redaction rule, the fallback for state events and unlimited power.
 */
#include "core/rooms/room_permissions.hpp"

#include <gtest/gtest.h>

namespace halvorsine::rooms {
namespace {

using sdk::room_actions::PowerLevels;

TEST(RoomPermissions, KickIsAllowedExactlyAtTheKickLevelAndNotOneBelow) {
  PowerLevels levels;
  levels.kick = 50;
  // 50 against 50 passes and 49 against 50 fails, which pins the comparison as inclusive.
  levels.users = {{"@at:x", 50}, {"@below:x", 49}};
  EXPECT_TRUE(room_permissions(levels, "@at:x").kick);
  EXPECT_FALSE(room_permissions(levels, "@below:x").kick);
}

TEST(RoomPermissions, RedactingOthersNeedsTheRedactionEventLevelToo) {
  PowerLevels levels;
  levels.redact = 50;
  levels.users = {{"@mod:x", 50}};
  levels.events = {{"m.room.redaction", 60}};
  EXPECT_FALSE(room_permissions(levels, "@mod:x").redact_others);
  // Without the entry, `events_default` supplies the redaction level: 50 lets the user through and
  // 51 does not, though `redact` stays at 50.
  levels.events.clear();
  levels.events_default = 50;
  EXPECT_TRUE(room_permissions(levels, "@mod:x").redact_others);
  levels.events_default = 51;
  EXPECT_FALSE(room_permissions(levels, "@mod:x").redact_others);
}

TEST(RoomPermissions, StatePermissionsFollowTheirEventsEntryElseTheStateDefault) {
  PowerLevels levels;
  levels.state_default = 50;
  levels.users = {{"@user:x", 30}};
  // The user's 30 meets these two entries, but not the default of 50 that the name, power level
  // and pin events fall back to.
  levels.events = {{"m.room.widget", 30}, {"m.room.topic", 30}};
  const auto permissions = room_permissions(levels, "@user:x");
  EXPECT_TRUE(permissions.manage_widgets);
  EXPECT_TRUE(permissions.change_topic);
  EXPECT_FALSE(permissions.change_name);
  EXPECT_FALSE(permissions.change_permissions);
  EXPECT_FALSE(permissions.pin);
}

TEST(RoomPermissions, UnlimitedPowerMayDoEverything) {
  PowerLevels levels;
  levels.state_default = 1000;
  levels.kick = levels.ban = levels.redact = levels.invite = 1000;
  // No `users` entry is set, so being listed as a creator must be enough to beat the 1000s.
  levels.privileged_creators = {"@creator:x"};
  const auto p = room_permissions(levels, "@creator:x");
  for (bool allowed : {p.invite, p.kick, p.ban, p.redact_others, p.change_name, p.change_topic,
                       p.change_avatar, p.change_permissions, p.pin, p.manage_widgets})
    EXPECT_TRUE(allowed);
}

}  // namespace
}  // namespace halvorsine::rooms
