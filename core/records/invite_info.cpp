/*
 * Serializes who sent an invitation, and when, as one JSON object.
 */
#include "core/records/invite_info.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// Only `inviterId` is a plain string; the name, avatar and timestamp are optionals, as they may be
// unknown.
void write_json(JsonWriter& writer, const InviteInfo& invite) {
  writer.begin_object();
  write_member(writer, "inviterId", invite.inviter_id);
  write_member(writer, "inviterName", invite.inviter_name);
  write_member(writer, "inviterAvatar", invite.inviter_avatar);
  write_member(writer, "timestamp", invite.timestamp);
  writer.end_object();
}

}  // namespace halvorsine::records
