/*
 * Reads a mode with the same name table that the writer uses, so both directions agree.
 */
#include "core/records/notification_mode_reader.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<NotificationMode> decode_notification_mode(JsonValue value) {
  return read_enumeration<NotificationMode>(value);
}

}  // namespace halvorsine::records
