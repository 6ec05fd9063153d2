/*
 * Turns received event text into an id, the shared text and its parsed JSON.
 */
#include "sdk/timeline/parsed_event.hpp"

#include <nlohmann/json.hpp>

#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {

std::optional<ParsedEvent> parse_event(std::string text) {
  // With exceptions off, bad text gives a discarded value, which is not an object.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object())
    return std::nullopt;
  auto event_id = string_member(json, "event_id");
  if (!event_id)
    return std::nullopt;
  return ParsedEvent{std::move(*event_id), SharedText(std::move(text)),
                     std::make_shared<const nlohmann::json>(std::move(json))};
}

}  // namespace halvorsine::sdk::timeline
