/*
 * Writes a state change as JSON that identifies the state by room, type and key, without its
 * content.
 */
#include "core/records/state_change.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// An empty state key is still written, as "".
void write_json(JsonWriter& writer, const StateChange& change) {
  writer.begin_object();
  write_member(writer, "roomId", change.room_id);
  write_member(writer, "eventType", change.event_type);
  write_member(writer, "stateKey", change.state_key);
  writer.end_object();
}

}  // namespace halvorsine::records
