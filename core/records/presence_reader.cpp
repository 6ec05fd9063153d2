/*
 * Reads a presence through read_enumeration, which turns the matching name's index in
 * kPresenceNames into the enumerator.
 */
#include "core/records/presence_reader.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<Presence> decode_presence(JsonValue value) {
  return read_enumeration<Presence>(value);
}

}  // namespace halvorsine::records
