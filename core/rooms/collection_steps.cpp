/*
 * Converts lists of Matrix JSON values into the core's records, or picks one value out of a list.
 * The functions share no state and do not call each other, apart from the two local helpers that
 * read an optional text and a single search hit. Fields are checked before they are copied, so an
 * element lacking a required one is passed over and the rest still come through.
 */
#include "core/rooms/collection_steps.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::rooms {
namespace {

using nlohmann::json;

std::optional<std::string> optional_text(const json& object, std::string_view key) {
  const std::string* text = sdk::api::string_field(object, key);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Gives a hit only when every field is there; a partly filled one is never returned.
std::optional<records::SearchHit> search_hit(const std::string& text) {
  // With exceptions off, text that is not JSON gives a discarded value, which the next check turns
  // into no hit.
  const auto event = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (event.is_discarded() || !event.is_object())
    return std::nullopt;
  records::SearchHit hit;
  // Each key is paired with a pointer to the member it fills, so one loop checks and copies all
  // three required strings.
  for (auto [key, into] : {std::pair{"room_id", &hit.room_id}, std::pair{"event_id", &hit.event_id},
                           std::pair{"sender", &hit.sender}}) {
    const std::string* value = sdk::api::string_field(event, key);
    if (!value)
      return std::nullopt;
    *into = *value;
  }
  const json* content = sdk::api::object_field(event, "content");
  const std::string* body = content ? sdk::api::string_field(*content, "body") : nullptr;
  if (!body)
    return std::nullopt;
  hit.body = *body;
  // The parser stores a negative number as signed and 5.5 as a float, so both fail this check; 5
  // passes.
  const auto timestamp = event.find("origin_server_ts");
  if (timestamp == event.end() || !timestamp->is_number_unsigned())
    return std::nullopt;
  hit.timestamp = timestamp->get<std::uint64_t>();
  return hit;
}

}  // namespace

std::optional<json> first_canonical_parent(const std::vector<json>& events) {
  static const json::json_pointer canonical("/content/canonical");
  for (const auto& event : events) {
    // `contains` has to come first, because `at` throws when the path does not exist. Comparing
    // with `true` matches only a JSON boolean, so the text "true" is not equal.
    if (event.is_object() && event.contains(canonical) && event.at(canonical) == true)
      return event;
  }
  return std::nullopt;
}

std::vector<records::MemberEntry> member_entries(const std::vector<json>& events) {
  std::vector<records::MemberEntry> entries;
  for (const auto& event : events) {
    const std::string* user_id = sdk::api::string_field(event, "state_key");
    if (!user_id)
      continue;
    // Only the state key is required: an event without a content object still gives an entry, with
    // name, avatar and reason left empty.
    const json* content = sdk::api::object_field(event, "content");
    records::MemberEntry entry;
    entry.user_id = *user_id;
    if (content) {
      entry.display_name = optional_text(*content, "displayname");
      entry.avatar_url = optional_text(*content, "avatar_url");
      entry.reason = optional_text(*content, "reason");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<records::SearchHit> search_hits(const std::vector<std::string>& event_texts) {
  std::vector<records::SearchHit> hits;
  for (const auto& text : event_texts) {
    if (auto hit = search_hit(text))
      hits.push_back(std::move(*hit));
  }
  return hits;
}

std::vector<records::IdentityChange> identity_changes(
    const std::vector<std::pair<std::string, std::size_t>>& states) {
  // The order of this table is the meaning of the positions, so entries must not be reordered or
  // inserted in the middle. Position 2 gives kPinViolation; position 9 fails the size check below
  // and is skipped instead of reading past the end.
  static constexpr records::IdentityState kByPosition[] = {
      records::IdentityState::kVerified, records::IdentityState::kPinned,
      records::IdentityState::kPinViolation, records::IdentityState::kVerificationViolation};
  std::vector<records::IdentityChange> changes;
  for (const auto& [user_id, position] : states) {
    if (position < std::size(kByPosition))
      changes.push_back({user_id, kByPosition[position]});
  }
  return changes;
}

std::vector<records::ThirdPartyId> third_party_ids(const json& threepids) {
  std::vector<records::ThirdPartyId> ids;
  if (!threepids.is_array())
    return ids;
  for (const auto& entry : threepids) {
    const std::string* medium = sdk::api::string_field(entry, "medium");
    const std::string* address = sdk::api::string_field(entry, "address");
    const auto validated_at = sdk::api::unsigned_field(entry, "validated_at");
    // Medium and address are not checked further: an unfamiliar medium is kept, and spaces in the
    // address stay.
    if (!medium || !address || !validated_at)
      continue;
    ids.push_back({*medium, *address, *validated_at});
  }
  return ids;
}

json tweak_actions(const json& actions) {
  json tweaks = json::array();
  if (!actions.is_array())
    return tweaks;
  for (const auto& action : actions) {
    // Plain text actions such as "notify" are not objects and drop out; a tweak is copied whole,
    // with its value if it has one.
    if (action.is_object() && action.contains("set_tweak"))
      tweaks.push_back(action);
  }
  return tweaks;
}

}  // namespace halvorsine::rooms
