/*
 * Writes a room's settings, and the tombstone nested in them, as JSON objects. The order of the
 * calls is the order of the keys in the output, which the golden tests compare as exact text, so
 * moving a line changes the result.
 */
#include "core/records/room_settings.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const Tombstone& tombstone) {
  writer.begin_object();
  write_member(writer, "replacementRoom", tombstone.replacement_room);
  write_member(writer, "body", tombstone.body);
  writer.end_object();
}

void write_json(JsonWriter& writer, const RoomSettings& settings) {
  writer.begin_object();
  write_member(writer, "roomId", settings.room_id);
  write_member(writer, "name", settings.name);
  write_member(writer, "topic", settings.topic);
  write_member(writer, "avatarUrl", settings.avatar_url);
  write_member(writer, "isSpace", settings.is_space);
  write_member(writer, "roomVersion", settings.room_version);
  write_member(writer, "joinRule", settings.join_rule);
  write_member(writer, "joinAllowedSpaces", settings.join_allowed_spaces);
  write_member(writer, "historyVisibility", settings.history_visibility);
  write_member(writer, "guestAccess", settings.guest_access);
  write_member(writer, "encrypted", settings.encrypted);
  write_member(writer, "published", settings.published);
  write_member(writer, "canonicalAlias", settings.canonical_alias);
  write_member(writer, "altAliases", settings.alt_aliases);
  write_member(writer, "localAliases", settings.local_aliases);
  write_member(writer, "creators", settings.creators);
  write_member(writer, "federate", settings.federate);
  // The power levels are already JSON and are embedded as an object, not as a quoted string.
  write_member(writer, "powerLevels", settings.power_levels);
  // A tombstone that is set goes through the overload above and nests as its own object; a room
  // never replaced gets null here.
  write_member(writer, "tombstone", settings.tombstone);
  write_member(writer, "predecessor", settings.predecessor);
  writer.end_object();
}

}  // namespace halvorsine::records
