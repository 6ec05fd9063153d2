/*
 * Decides whether an event gets a timeline item. A yes from the SDK's default filter is final; the
 * checks after it can only admit more.
 */
#include "core/timeline/timeline_event_filter.hpp"

#include <nlohmann/json.hpp>

#include "core/timeline/json_readers.hpp"
#include "sdk/timeline/event_filter.hpp"

namespace halvorsine::timeline {

bool timeline_event_filter(const records::JsonValue& event) {
  if (sdk::timeline::default_event_filter(event))
    return true;
  if (!event.is_object() || event.contains("state_key"))
    return false;
  // Redacted events have no content as first sent.
  if (json_value_at(event, "/unsigned/redacted_because"))
    return false;
  const auto type = json_string_at(event, "/type");
  if (type == "m.poll.start")
    return true;
  // A missing rel_type also differs from "m.replace", so messages without a relation are shown.
  if (type == "m.room.message")
    return json_string_at(event, "/content/m.relates_to/rel_type") != "m.replace";
  return false;
}

}  // namespace halvorsine::timeline
