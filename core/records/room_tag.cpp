/*
 * Writes a tag as its name and order, keeping the order key even without a value.
 */
#include "core/records/room_tag.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const RoomTag& tag) {
  writer.begin_object();
  write_member(writer, "name", tag.name);
  write_member(writer, "order", tag.order);
  writer.end_object();
}

}  // namespace halvorsine::records
