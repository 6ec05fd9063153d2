/*
 * Decodes a session with the generic record reader, guided by RecordShape<Session>.
 */
#include "core/records/session_reader.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<Session> decode_session(JsonValue value) {
  return read_record<Session>(value);
}

}  // namespace halvorsine::records
