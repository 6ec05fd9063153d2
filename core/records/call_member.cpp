/*
 * Writes a CallMember as a JSON object with ten keys in a fixed order, which the golden tests
 * compare against.
 */
#include "core/records/call_member.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const CallMember& member) {
  writer.begin_object();
  write_member(writer, "userId", member.user_id);
  write_member(writer, "deviceId", member.device_id);
  write_member(writer, "identity", member.identity);
  // An unset optional, here and below, is written as null with its key kept, so the object has the
  // same keys for each member.
  write_member(writer, "serviceUrl", member.service_url);
  write_member(writer, "intent", member.intent);
  write_member(writer, "joinedAt", member.joined_at);
  write_member(writer, "isOwnDevice", member.is_own_device);
  write_member(writer, "membershipEventId", member.membership_event_id);
  write_member(writer, "displayName", member.display_name);
  write_member(writer, "avatarUrl", member.avatar_url);
  writer.end_object();
}

}  // namespace halvorsine::records
