/*
 * Writes a mode as its wire name, taken from kNotificationModeNames by the enumeration's value.
 */
#include "core/records/notification_mode.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, NotificationMode mode) {
  write_enum_name(writer, kNotificationModeNames, mode);
}

}  // namespace halvorsine::records
