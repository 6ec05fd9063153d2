/*
 * Turns a room's power levels into a set of yes/no permissions for one user, each found by testing
 * the user against a required level with `reaches`.
 */
#include "core/rooms/room_permissions.hpp"

namespace halvorsine::rooms {

records::RoomPermissions room_permissions(const sdk::room_actions::PowerLevels& levels,
                                          std::string_view user_id) {
  using namespace sdk::room_actions;
  const auto may = [&](std::int64_t required) { return reaches(levels, user_id, required); };
  // The level is the type's own entry or else the state default, so rooms that list only some
  // types are covered.
  const auto may_send_state = [&](std::string_view type) {
    return may(state_event_level(levels, type));
  };
  records::RoomPermissions permissions;
  permissions.invite = may(levels.invite);
  permissions.kick = may(levels.kick);
  permissions.ban = may(levels.ban);
  // With `redact` at 50, a user at 50 is still refused when `m.room.redaction` is set to 60.
  permissions.redact_others =
      may(message_event_level(levels, "m.room.redaction")) && may(levels.redact);
  permissions.change_name = may_send_state("m.room.name");
  permissions.change_topic = may_send_state("m.room.topic");
  permissions.change_avatar = may_send_state("m.room.avatar");
  permissions.change_permissions = may_send_state("m.room.power_levels");
  permissions.pin = may_send_state("m.room.pinned_events");
  permissions.manage_widgets = may_send_state("m.room.widget");
  return permissions;
}

}  // namespace halvorsine::rooms
