/*
 * Writes one search hit as a flat JSON object that names the room and event, so that the message
 * found can be located.
 */
#include "core/records/search_hit.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const SearchHit& hit) {
  writer.begin_object();
  write_member(writer, "roomId", hit.room_id);
  write_member(writer, "eventId", hit.event_id);
  write_member(writer, "sender", hit.sender);
  write_member(writer, "body", hit.body);
  write_member(writer, "timestamp", hit.timestamp);
  writer.end_object();
}

}  // namespace halvorsine::records
