/*
 * Serializes an event's source by embedding the stored JSON texts unchanged.
 */
#include "core/records/event_source.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// Goes through `raw` rather than `string`, so the text becomes a nested JSON value instead of a
// quoted, escaped string.
void write_json(JsonWriter& writer, const RawJson& value) {
  writer.raw(value);
}

void write_json(JsonWriter& writer, const EventSource& source) {
  writer.begin_object();
  write_member(writer, "roomId", source.room_id);
  write_member(writer, "eventId", source.event_id);
  write_member(writer, "original", source.original);
  write_member(writer, "decrypted", source.decrypted);
  writer.end_object();
}

}  // namespace halvorsine::records
