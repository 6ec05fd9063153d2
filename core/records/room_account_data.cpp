/*
 * Writes an entry as a two-element array, so the position alone tells room id from content.
 */
#include "core/records/room_account_data.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const RoomAccountDataEntry& entry) {
  writer.begin_array();
  write_json(writer, entry.room_id);
  write_json(writer, entry.content);
  writer.end_array();
}

}  // namespace halvorsine::records
