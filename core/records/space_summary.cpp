/*
 * Writes one space list entry as a flat JSON object.
 */
#include "core/records/space_summary.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// Both counts are plain numbers, so an unset one reads as 0; an absent avatar or topic reads as
// null.
void write_json(JsonWriter& writer, const SpaceSummary& summary) {
  writer.begin_object();
  write_member(writer, "id", summary.id);
  write_member(writer, "name", summary.name);
  write_member(writer, "avatarUrl", summary.avatar_url);
  write_member(writer, "childrenCount", summary.children_count);
  write_member(writer, "memberCount", summary.member_count);
  write_member(writer, "topic", summary.topic);
  writer.end_object();
}

}  // namespace halvorsine::records
