#pragma once

#include "core/records/json_value.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

template <>
struct EnumShape<NotificationMode> {
  static constexpr const auto& kNames = kNotificationModeNames;
};

// Reads the name, or an object whose single key is the name and whose value is null.
ReadResult<NotificationMode> decode_notification_mode(JsonValue value);

}  // namespace halvorsine::records
