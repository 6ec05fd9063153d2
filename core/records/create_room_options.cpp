/*
 * Decodes room-creation options by handing the parsed JSON value to the generic record reader.
 */
#include "core/records/create_room_options.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<CreateRoomOptions> decode_create_room_options(JsonValue value) {
  return read_record<CreateRoomOptions>(value);
}

}  // namespace halvorsine::records
