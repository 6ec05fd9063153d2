/*
 * Reads a RoomKind with the generic enumeration reader, using the names in EnumShape<RoomKind>.
 */
#include "core/records/room_kind.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<RoomKind> decode_room_kind(JsonValue value) {
  return read_enumeration<RoomKind>(value);
}

}  // namespace halvorsine::records
