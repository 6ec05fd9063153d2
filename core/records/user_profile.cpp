/*
 * Writes presence, custom status and the profile that holds them as nested JSON objects. The
 * profile writer passes its optional parts to write_member, which ends up in the matching writer
 * here when the part is present.
 */
#include "core/records/user_profile.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const PresenceInfo& presence) {
  writer.begin_object();
  write_member(writer, "state", presence.state);
  write_member(writer, "currentlyActive", presence.currently_active);
  write_member(writer, "lastActiveAgoMs", presence.last_active_ago_ms);
  write_member(writer, "statusMsg", presence.status_msg);
  writer.end_object();
}

void write_json(JsonWriter& writer, const CustomStatus& status) {
  writer.begin_object();
  write_member(writer, "text", status.text);
  write_member(writer, "expiresAt", status.expires_at);
  writer.end_object();
}

void write_json(JsonWriter& writer, const UserProfile& profile) {
  writer.begin_object();
  write_member(writer, "userId", profile.user_id);
  write_member(writer, "displayName", profile.display_name);
  write_member(writer, "avatarUrl", profile.avatar_url);
  // An absent status gives null under this key, while a present one gives a nested object, such as
  // {"text":"away","expiresAt":null} for a status without an expiry.
  write_member(writer, "customStatus", profile.custom_status);
  write_member(writer, "presence", profile.presence);
  write_member(writer, "isIgnored", profile.is_ignored);
  writer.end_object();
}

}  // namespace halvorsine::records
