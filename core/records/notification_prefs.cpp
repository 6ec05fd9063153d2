/*
 * Writes the preferences as one JSON object whose keys follow the struct's field order. An empty
 * keyword list is passed on like a filled one.
 */
#include "core/records/notification_prefs.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const NotificationPrefs& prefs) {
  writer.begin_object();
  write_member(writer, "directChats", prefs.direct_chats);
  write_member(writer, "groupChats", prefs.group_chats);
  write_member(writer, "userMentions", prefs.user_mentions);
  write_member(writer, "roomMentions", prefs.room_mentions);
  write_member(writer, "keywords", prefs.keywords);
  writer.end_object();
}

}  // namespace halvorsine::records
