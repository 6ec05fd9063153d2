/*
 * Writes a room-list section as a JSON object with four fixed keys, mapping the snake_case field
 * names to camelCase ones.
 */
#include "core/records/room_section.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const RoomSection& section) {
  writer.begin_object();
  write_member(writer, "tag", section.tag);
  write_member(writer, "name", section.name);
  write_member(writer, "spaceId", section.space_id);
  write_member(writer, "aboveRooms", section.above_rooms);
  writer.end_object();
}

}  // namespace halvorsine::records
