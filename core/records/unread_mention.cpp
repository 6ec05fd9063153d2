/*
 * Writes an unread mention as one flat JSON object.
 */
#include "core/records/unread_mention.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const UnreadMention& mention) {
  writer.begin_object();
  write_member(writer, "eventId", mention.event_id);
  write_member(writer, "sender", mention.sender);
  write_member(writer, "senderName", mention.sender_name);
  // The timestamp is a plain integer, so an event without one gives 0 here and not `null`.
  write_member(writer, "timestamp", mention.timestamp);
  writer.end_object();
}

}  // namespace halvorsine::records
