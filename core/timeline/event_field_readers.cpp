/*
 * Picks single values out of raw event text and identifiers, answering an empty optional when a
 * check fails. user_message_event_id and account_data_type_of parse their text through
 * raw_json_value, while state_key_and_content takes an event already parsed. Results own their
 * strings and JSON, so they can outlive the input.
 */
#include "core/timeline/event_field_readers.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/timeline/json_readers.hpp"
#include "sdk/ids/server_name.hpp"

namespace halvorsine::timeline {

std::optional<records::JsonValue> raw_json_value(std::string_view raw_event) {
  // With exceptions turned off, malformed text comes back as a discarded value, which must be
  // caught before a caller looks into it.
  auto value = records::JsonValue::parse(raw_event, nullptr, false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

std::optional<std::string> user_message_event_id(std::string_view raw_event,
                                                 std::string_view user_id) {
  const auto event = raw_json_value(raw_event);
  if (!event)
    return std::nullopt;
  const auto type = json_string_at(*event, "/type");
  if (type != "m.room.message" && type != "m.sticker" && type != "m.room.encrypted")
    return std::nullopt;
  // A missing or non-string sender reads as none, which differs from every user id, even an empty
  // one.
  if (json_string_at(*event, "/sender") != user_id)
    return std::nullopt;
  // The key's presence is what counts, so even a null redacted_because marks the event as
  // redacted.
  if (json_value_at(*event, "/unsigned/redacted_because"))
    return std::nullopt;
  return json_string_at(*event, "/event_id");
}

std::optional<std::pair<std::string, records::JsonValue>> state_key_and_content(
    const records::JsonValue& event) {
  if (!event.is_object())
    return std::nullopt;
  const auto content = event.find("content");
  if (content == event.end() || !content->is_object() || content->empty())
    return std::nullopt;
  // A state key that is not a string also becomes the empty string.
  return std::pair(json_string_at(event, "/state_key").value_or(""), *content);
}

std::optional<std::string> via_server_name(std::string_view text) {
  if (text.empty() || text.size() > 261 || !sdk::ids::parse_server_name(text))
    return std::nullopt;
  return std::string(text);
}

std::optional<std::string> account_data_type_of(std::string_view raw_event) {
  const auto event = raw_json_value(raw_event);
  if (!event || !event->is_object())
    return std::nullopt;
  const auto type = event->find("type");
  if (type == event->end() || !type->is_string())
    return std::nullopt;
  return type->get<std::string>();
}

std::optional<ListedEntry> not_listed_entry(const ListedEntry& entry,
                                            const std::vector<ListedEntry>& listed) {
  if (std::find(listed.begin(), listed.end(), entry) != listed.end())
    return std::nullopt;
  return entry;
}

}  // namespace halvorsine::timeline
