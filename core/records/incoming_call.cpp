/*
 * Serializes a call notification as one flat JSON object.
 */
#include "core/records/incoming_call.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// `ring` and `expiresAt` are copied from the record; nothing here compares the expiry with the
// clock, so an expired notification is written like a current one.
void write_json(JsonWriter& writer, const IncomingCall& call) {
  writer.begin_object();
  write_member(writer, "roomId", call.room_id);
  write_member(writer, "roomName", call.room_name);
  write_member(writer, "eventId", call.event_id);
  write_member(writer, "sender", call.sender);
  write_member(writer, "senderName", call.sender_name);
  write_member(writer, "ring", call.ring);
  write_member(writer, "intent", call.intent);
  write_member(writer, "expiresAt", call.expires_at);
  writer.end_object();
}

}  // namespace halvorsine::records
