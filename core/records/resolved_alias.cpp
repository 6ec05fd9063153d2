/*
 * Writes a resolved alias as a JSON object; without servers, the list is written as an empty
 * array.
 */
#include "core/records/resolved_alias.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const ResolvedAlias& alias) {
  writer.begin_object();
  write_member(writer, "roomId", alias.room_id);
  write_member(writer, "servers", alias.servers);
  writer.end_object();
}

}  // namespace halvorsine::records
