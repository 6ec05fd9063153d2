/*
 * Writes a room's details, and the user's permissions in that room, as JSON objects with fixed
 * camelCase keys. The permissions have a writer of their own and go out as the last member of the
 * details.
 */
#include "core/records/room_details.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// Each flag is passed on whether it is true or false, so a refused action is stated rather than
// left out.
void write_json(JsonWriter& writer, const RoomPermissions& permissions) {
  writer.begin_object();
  write_member(writer, "invite", permissions.invite);
  write_member(writer, "kick", permissions.kick);
  write_member(writer, "ban", permissions.ban);
  write_member(writer, "redactOthers", permissions.redact_others);
  write_member(writer, "changeName", permissions.change_name);
  write_member(writer, "changeTopic", permissions.change_topic);
  write_member(writer, "changeAvatar", permissions.change_avatar);
  write_member(writer, "changePermissions", permissions.change_permissions);
  write_member(writer, "pin", permissions.pin);
  write_member(writer, "manageWidgets", permissions.manage_widgets);
  writer.end_object();
}

// No member is skipped when its optional is empty. The id and flags come first, and the pinned
// events keep the order of the vector.
void write_json(JsonWriter& writer, const RoomDetails& details) {
  writer.begin_object();
  write_member(writer, "id", details.id);
  write_member(writer, "name", details.name);
  write_member(writer, "topic", details.topic);
  write_member(writer, "avatarUrl", details.avatar_url);
  write_member(writer, "canonicalAlias", details.canonical_alias);
  write_member(writer, "isEncrypted", details.is_encrypted);
  write_member(writer, "isPublic", details.is_public);
  write_member(writer, "isDirect", details.is_direct);
  write_member(writer, "isSpace", details.is_space);
  write_member(writer, "isFavourite", details.is_favourite);
  write_member(writer, "memberCount", details.member_count);
  write_member(writer, "pinnedEventIds", details.pinned_event_ids);
  write_member(writer, "ownPowerLevel", details.own_power_level);
  write_member(writer, "permissions", details.permissions);
  writer.end_object();
}

}  // namespace halvorsine::records
