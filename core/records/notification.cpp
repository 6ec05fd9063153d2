/*
 * Writes a notification as one flat JSON object, in the order in which the struct declares its
 * fields. The order of the calls is the order of the keys, and no call is conditional, so an unset
 * room or sender name is handed to write_member like the other values.
 */
#include "core/records/notification.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const Notification& notification) {
  writer.begin_object();
  write_member(writer, "roomId", notification.room_id);
  write_member(writer, "roomName", notification.room_name);
  write_member(writer, "eventId", notification.event_id);
  write_member(writer, "sender", notification.sender);
  write_member(writer, "senderName", notification.sender_name);
  write_member(writer, "body", notification.body);
  write_member(writer, "spoiler", notification.spoiler);
  write_member(writer, "highlight", notification.highlight);
  write_member(writer, "sound", notification.sound);
  write_member(writer, "isDirect", notification.is_direct);
  writer.end_object();
}

}  // namespace halvorsine::records
