/*
 * Reads a message kind through the shared enumeration reader, which EnumShape supplies with the
 * names.
 */
#include "core/records/message_kind.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<MessageKind> decode_message_kind(JsonValue value) {
  return read_enumeration<MessageKind>(value);
}

}  // namespace halvorsine::records
