/*
 * Writes a space and its children as JSON. The space itself and each child share one layout, so
 * both go through the SpaceChild writer.
 */
#include "core/records/space_hierarchy.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// An unknown name is written as "", while an unknown topic, avatar, alias or join rule is null.
// The three membership flags are independent members, and nothing here checks that at most one is
// set.
void write_json(JsonWriter& writer, const SpaceChild& child) {
  writer.begin_object();
  write_member(writer, "id", child.id);
  write_member(writer, "name", child.name);
  write_member(writer, "topic", child.topic);
  write_member(writer, "avatarUrl", child.avatar_url);
  write_member(writer, "canonicalAlias", child.canonical_alias);
  write_member(writer, "memberCount", child.member_count);
  write_member(writer, "isSpace", child.is_space);
  write_member(writer, "joined", child.joined);
  write_member(writer, "invited", child.invited);
  write_member(writer, "knocked", child.knocked);
  write_member(writer, "via", child.via);
  write_member(writer, "suggested", child.suggested);
  write_member(writer, "joinRule", child.join_rule);
  write_member(writer, "worldReadable", child.world_readable);
  write_member(writer, "childrenCount", child.children_count);
  writer.end_object();
}

// The children are written even when complete is false, so readers must check that flag before
// they treat the list as whole. An absent space is null.
void write_json(JsonWriter& writer, const SpaceHierarchy& hierarchy) {
  writer.begin_object();
  write_member(writer, "space", hierarchy.space);
  write_member(writer, "children", hierarchy.children);
  write_member(writer, "complete", hierarchy.complete);
  writer.end_object();
}

}  // namespace halvorsine::records
