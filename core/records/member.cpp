/*
 * Writes the two member records as flat JSON objects, with the keys in the order of the calls. The
 * key texts stand apart from the field names, so renaming a field leaves the output as it is, but
 * moving a call changes it.
 */
#include "core/records/member.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const Member& member) {
  writer.begin_object();
  write_member(writer, "userId", member.user_id);
  // Passed on even when empty: nothing here skips a key.
  write_member(writer, "displayName", member.display_name);
  write_member(writer, "avatarUrl", member.avatar_url);
  write_member(writer, "powerLevel", member.power_level);
  write_member(writer, "isInvite", member.is_invite);
  writer.end_object();
}

void write_json(JsonWriter& writer, const MemberEntry& entry) {
  writer.begin_object();
  write_member(writer, "userId", entry.user_id);
  write_member(writer, "displayName", entry.display_name);
  write_member(writer, "avatarUrl", entry.avatar_url);
  write_member(writer, "reason", entry.reason);
  writer.end_object();
}

}  // namespace halvorsine::records
