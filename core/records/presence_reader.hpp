#pragma once

#include "core/records/json_value.hpp"
#include "core/records/presence.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

template <>
struct EnumShape<Presence> {
  static constexpr const auto& kNames = kPresenceNames;
};

// Reads the name, or an object whose single key is the name and whose value is null.
ReadResult<Presence> decode_presence(JsonValue value);

}  // namespace halvorsine::records
