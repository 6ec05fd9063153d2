#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// One event as the server and the decryption gave it.
struct EventSource {
  std::string room_id{};
  std::string event_id{};
  // The event as received.
  SharedJson original{};
  // The decrypted event, for an encrypted event that could be decrypted.
  std::optional<SharedJson> decrypted{};
};

void write_json(JsonWriter& writer, const EventSource& source);

}  // namespace halvorsine::records
