#pragma once

#include <optional>
#include <string>

#include "core/records/json_value.hpp"
#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One event as the server and the decryption gave it. The events are JSON texts written out
// as they are, so that the interface shows exactly what was received (key order, numbers and
// escapes included).
struct EventSource {
  std::string room_id{};
  std::string event_id{};
  // The event as received.
  RawJson original{};
  // The decrypted event, for an encrypted event that could be decrypted.
  std::optional<RawJson> decrypted{};
};

// JSON text written verbatim; the text must be one JSON value.
void write_json(JsonWriter& writer, const RawJson& value);
void write_json(JsonWriter& writer, const EventSource& source);

}  // namespace halvorsine::records
