/*
 * Builds one settings record by looking up each state type in a plain list of events and reading
 * single values from its content. Each lookup scans the list from the front and takes the first
 * match, so the order of the events decides between duplicates. Missing content turns into an
 * empty object, which lets the field reads fall through to their defaults without a separate
 * check. The creators are the exception: the first of them comes from the event itself, not from
 * its content.
 */
#include "core/timeline/room_settings_from_state.hpp"

#include <nlohmann/json.hpp>

#include "core/timeline/json_readers.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

std::optional<std::string> non_empty(std::optional<std::string> text) {
  // An empty text counts as unset, so a name of "" is reported as no name.
  if (text && text->empty())
    return std::nullopt;
  return text;
}

std::vector<std::string> strings_in(const JsonValue& object, const char* key) {
  std::vector<std::string> texts;
  // On a value that is not an object, `find` gives `end()`, so odd content yields an empty list.
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array())
    return texts;
  for (const auto& element : *found)
    if (element.is_string())
      texts.push_back(element.get<std::string>());
  return texts;
}

}  // namespace

JsonValue state_content_of_type(const std::vector<JsonValue>& events, std::string_view type) {
  for (const auto& event : events) {
    // An event without a state key is skipped as well: a missing key reads as no value, which
    // differs from "".
    if (!event.is_object() || json_string_at(event, "/type") != type ||
        json_string_at(event, "/state_key") != std::optional<std::string>(""))
      continue;
    const auto content = event.find("content");
    // The search ends at the first match even when it has no content; a later event of the same
    // type is not tried.
    return content == event.end() ? JsonValue::object() : *content;
  }
  return JsonValue::object();
}

records::RoomSettings room_settings_from_state(std::string room_id,
                                               const std::vector<JsonValue>& events, bool published,
                                               std::vector<std::string> local_aliases) {
  // These four are kept in variables because several fields read from them, and the iterators
  // taken below must not outlive their object.
  const JsonValue create = state_content_of_type(events, "m.room.create");
  const JsonValue join_rules = state_content_of_type(events, "m.room.join_rules");
  const JsonValue canonical = state_content_of_type(events, "m.room.canonical_alias");
  const JsonValue tombstone = state_content_of_type(events, "m.room.tombstone");

  records::RoomSettings settings;
  settings.room_id = std::move(room_id);
  settings.name = non_empty(json_string_at(state_content_of_type(events, "m.room.name"), "/name"));
  settings.topic =
      non_empty(json_string_at(state_content_of_type(events, "m.room.topic"), "/topic"));
  // Unlike the name and the topic, an empty avatar url is kept as "".
  settings.avatar_url = json_string_at(state_content_of_type(events, "m.room.avatar"), "/url");
  settings.is_space = json_string_at(create, "/type") == std::optional<std::string>("m.space");
  settings.room_version = json_string_at(create, "/room_version").value_or("1");
  settings.join_rule = json_string_at(join_rules, "/join_rule").value_or("invite");
  if (const auto allow = join_rules.find("allow"); allow != join_rules.end() && allow->is_array())
    for (const auto& entry : *allow)
      if (auto id = json_string_at(entry, "/room_id"))
        settings.join_allowed_spaces.push_back(std::move(*id));
  settings.history_visibility =
      json_string_at(state_content_of_type(events, "m.room.history_visibility"),
                     "/history_visibility")
          .value_or("shared");
  settings.guest_access = json_string_at(state_content_of_type(events, "m.room.guest_access"),
                                         "/guest_access") == std::optional<std::string>("can_join");
  // The presence of the key decides, whatever its value: {"algorithm": 1} counts as encrypted.
  settings.encrypted = state_content_of_type(events, "m.room.encryption").contains("algorithm");
  settings.published = published;
  settings.canonical_alias = json_string_at(canonical, "/alias");
  settings.alt_aliases = strings_in(canonical, "alt_aliases");
  settings.local_aliases = std::move(local_aliases);
  // The sender lies outside the content, so the events are scanned again. Here the state key is
  // not compared, so this can be another create event than the one `create` was read from.
  for (const auto& event : events) {
    if (event.is_object() && json_string_at(event, "/type") == "m.room.create") {
      if (auto creator = json_string_at(event, "/sender"))
        settings.creators.push_back(std::move(*creator));
      break;
    }
  }
  // Runs after the sender was added, which keeps the sender first in the list.
  for (auto& creator : strings_in(create, "additional_creators"))
    settings.creators.push_back(std::move(creator));
  const auto federate = create.find("m.federate");
  // Only a boolean false turns federation off; a missing value or a text such as "no" leaves it
  // on.
  settings.federate =
      !(federate != create.end() && federate->is_boolean() && !federate->get<bool>());
  settings.power_levels = state_content_of_type(events, "m.room.power_levels");
  // A tombstone without a replacement room is left out entirely, while a missing body becomes "".
  if (auto replacement = json_string_at(tombstone, "/replacement_room"))
    settings.tombstone = records::Tombstone{std::move(*replacement),
                                            json_string_at(tombstone, "/body").value_or("")};
  settings.predecessor = json_string_at(create, "/predecessor/room_id");
  return settings;
}

}  // namespace halvorsine::timeline
