/*
 * Reads the mentions through the shared record reader, driven by the members that RecordShape
 * lists.
 */
#include "core/records/mentions_input.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<MentionsInput> decode_mentions_input(JsonValue value) {
  return read_record<MentionsInput>(value);
}

}  // namespace halvorsine::records
