/*
 * Writes a public room directory page, and each room on it, as JSON objects whose keys are the
 * wire names, which differ from the field names where those have underscores.
 */
#include "core/records/public_rooms.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const PublicRoom& room) {
  writer.begin_object();
  write_member(writer, "id", room.id);
  write_member(writer, "alias", room.alias);
  write_member(writer, "name", room.name);
  write_member(writer, "topic", room.topic);
  write_member(writer, "avatarUrl", room.avatar_url);
  write_member(writer, "memberCount", room.member_count);
  write_member(writer, "isSpace", room.is_space);
  write_member(writer, "joinRule", room.join_rule);
  write_member(writer, "worldReadable", room.world_readable);
  writer.end_object();
}

// The members go between begin_object and end_object, so a new field needs its write_member call
// inside that pair.
void write_json(JsonWriter& writer, const PublicRoomsPage& page) {
  writer.begin_object();
  write_member(writer, "rooms", page.rooms);
  write_member(writer, "next", page.next);
  write_member(writer, "total", page.total);
  writer.end_object();
}

}  // namespace halvorsine::records
