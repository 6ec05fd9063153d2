/*
 * Writes the space graph as nested JSON: a node holds its child links inline but names its
 * canonical parent by id, so the output cannot loop.
 */
#include "core/records/space_graph.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// A link without an order writes null, but one without a time writes 0, which readers must take as
// "none".
void write_json(JsonWriter& writer, const SpaceLink& link) {
  writer.begin_object();
  write_member(writer, "roomId", link.room_id);
  write_member(writer, "order", link.order);
  write_member(writer, "suggested", link.suggested);
  write_member(writer, "timestamp", link.timestamp);
  write_member(writer, "via", link.via);
  writer.end_object();
}

void write_json(JsonWriter& writer, const SpaceNode& node) {
  writer.begin_object();
  write_member(writer, "spaceId", node.space_id);
  write_member(writer, "children", node.children);
  write_member(writer, "canonicalParent", node.canonical_parent);
  writer.end_object();
}

}  // namespace halvorsine::records
