/*
 * Writes a presence state as its wire name, taken from kPresenceNames.
 */
#include "core/records/presence.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, Presence presence) {
  write_enum_name(writer, kPresenceNames, presence);
}

}  // namespace halvorsine::records
