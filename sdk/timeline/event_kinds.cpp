/*
 * Reads relations, redaction marks and state keys out of raw event JSON. Each function looks up
 * fields by pointer or member and treats an absent one as an ordinary answer, so callers can pass
 * events of any type.
 */
#include "sdk/timeline/event_kinds.hpp"

#include <nlohmann/json.hpp>

#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {

std::optional<Relation> relation_of(const nlohmann::json& event) {
  const auto* relates_to = value_at(event, "/content/m.relates_to");
  if (!relates_to || !relates_to->is_object())
    return std::nullopt;
  Relation relation;
  relation.rel_type = string_member(*relates_to, "rel_type").value_or("");
  relation.event_id = string_member(*relates_to, "event_id").value_or("");
  relation.in_reply_to = string_at(*relates_to, "/m.in_reply_to/event_id");
  relation.key = string_member(*relates_to, "key");
  // The type is checked first because get<bool> throws on other types; anything but a true boolean
  // leaves the flag false.
  if (const auto* falling_back = member_of(*relates_to, "is_falling_back"))
    relation.is_falling_back = falling_back->is_boolean() && falling_back->get<bool>();
  // A plain reply has only in_reply_to and is kept with an empty rel_type; with neither there is
  // no relation.
  if (relation.rel_type.empty() && !relation.in_reply_to)
    return std::nullopt;
  return relation;
}

bool is_redacted(const nlohmann::json& event) {
  return value_at(event, "/unsigned/redacted_because") != nullptr;
}

bool is_state_event(const nlohmann::json& event) {
  return member_of(event, "state_key") != nullptr;
}

std::optional<std::string> redacted_event_id(const nlohmann::json& event) {
  if (auto in_content = string_at(event, "/content/redacts"))
    return in_content;
  return string_member(event, "redacts");
}

}  // namespace halvorsine::sdk::timeline
