/*
 * Reads a RoomFilter with the generic record reader, which follows RecordShape<RoomFilter>.
 */
#include "core/records/room_filter.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<RoomFilter> decode_room_filter(JsonValue value) {
  return read_record<RoomFilter>(value);
}

}  // namespace halvorsine::records
