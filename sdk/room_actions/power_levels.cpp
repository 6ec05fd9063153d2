/*
 * Works out who may do what in a room from its create event and its power-levels event.
 * `power_levels_from_state` fills a `PowerLevels` once, starting from the defaults of that type
 * and overwriting what the events state readably. The remaining functions only look things up in
 * it. Privileged creators are kept apart from the numeric levels, because no number stands for
 * unlimited power.
 */
#include "sdk/room_actions/power_levels.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

namespace halvorsine::sdk::room_actions {
namespace {

// Room versions in which the creators hold unlimited power.
bool creators_are_privileged(std::string_view room_version) {
  // Matches the exact text: "11" and any version not named here count as rooms with ordinary
  // creators.
  return room_version == "12" || room_version == "org.matrix.hydra.11";
}

std::optional<std::int64_t> level_of(const nlohmann::json& value) {
  if (value.is_number_integer())
    return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(INT64_MAX))
      return static_cast<std::int64_t>(number);
    return std::nullopt;
  }
  // Levels may also come as decimal text. The whole text must be a number in range: "50" gives 50
  // and "-1" gives -1, while "50x", " 50" and "" give none.
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t number = 0;
    const auto* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, number);
    if (error == std::errc() && last == end && !text.empty())
      return number;
  }
  return std::nullopt;
}

// Leaves `into` as it was when the key is missing or its value is no level, which is how the
// defaults survive a partial or malformed event.
void read_level(const nlohmann::json& content, std::string_view key, std::int64_t& into) {
  const auto found = content.find(key);
  if (found == content.end())
    return;
  if (const auto level = level_of(*found))
    into = *level;
}

void read_levels(const nlohmann::json& content, std::string_view key,
                 std::map<std::string, std::int64_t, std::less<>>& into) {
  const auto found = content.find(key);
  if (found == content.end() || !found->is_object())
    return;
  // Unreadable entries are skipped one by one: with `{"@a:x": 100, "@b:x": true}` only @a:x is
  // stored, and @b:x later gets `users_default`.
  for (const auto& [name, value] : found->items()) {
    if (const auto level = level_of(value))
      into[name] = *level;
  }
}

// The reference points into `event` or to a static empty object, so `event` must outlive it;
// lookups in the empty object simply find nothing.
const nlohmann::json& content_of(const nlohmann::json& event) {
  static const nlohmann::json empty = nlohmann::json::object();
  const auto found = event.find("content");
  return found != event.end() && found->is_object() ? *found : empty;
}

}  // namespace

PowerLevels power_levels_from_state(const std::optional<nlohmann::json>& create_event,
                                    const std::optional<nlohmann::json>& power_levels_event) {
  PowerLevels levels;
  // The version assumed when the create event is missing or names none as text; it is one with
  // ordinary creators.
  std::string room_version = "1";
  std::optional<std::string> creator;
  if (create_event && create_event->is_object()) {
    const auto& content = content_of(*create_event);
    if (const auto version = content.find("room_version");
        version != content.end() && version->is_string())
      room_version = version->get<std::string>();
    // The creator is taken from the event's sender, not from a field in its content.
    if (const auto sender = create_event->find("sender");
        sender != create_event->end() && sender->is_string())
      creator = sender->get<std::string>();
    if (creators_are_privileged(room_version)) {
      if (creator)
        levels.privileged_creators.insert(*creator);
      if (const auto more = content.find("additional_creators");
          more != content.end() && more->is_array()) {
        // Additional creators rank equal to the sender, and the set absorbs duplicates. They count
        // only in versions with privileged creators; elsewhere the field is ignored.
        for (const auto& user : *more)
          if (user.is_string())
            levels.privileged_creators.insert(user.get<std::string>());
      }
    }
  }

  if (!power_levels_event || !power_levels_event->is_object()) {
    // Without a power-levels event every state event needs level 0 and only the creator of an
    // older room stands above everyone else.
    levels.state_default = 0;
    // In a version 11 room made by @a:x this stores 100 for @a:x. In version 12 `users` stays
    // empty, since @a:x is already a privileged creator.
    if (creator && !creators_are_privileged(room_version))
      levels.users[*creator] = 100;
    return levels;
  }
  // An event that exists but has no usable content ends with the type's defaults, not with the
  // `state_default` of 0 used above.
  const auto& content = content_of(*power_levels_event);
  read_levels(content, "users", levels.users);
  read_level(content, "users_default", levels.users_default);
  read_levels(content, "events", levels.events);
  read_level(content, "events_default", levels.events_default);
  read_level(content, "state_default", levels.state_default);
  read_level(content, "invite", levels.invite);
  read_level(content, "kick", levels.kick);
  read_level(content, "ban", levels.ban);
  read_level(content, "redact", levels.redact);
  return levels;
}

// None means unlimited power, not an unknown user. Privileged creators are checked first, so an
// entry for them in `users` has no effect; a user without an entry gets `users_default`.
std::optional<std::int64_t> user_level(const PowerLevels& levels, std::string_view user_id) {
  if (levels.privileged_creators.contains(user_id))
    return std::nullopt;
  if (const auto found = levels.users.find(user_id); found != levels.users.end())
    return found->second;
  return levels.users_default;
}

bool reaches(const PowerLevels& levels, std::string_view user_id, std::int64_t required) {
  const auto level = user_level(levels, user_id);
  // Unlimited power passes whatever is required; otherwise an equal level is enough, so 50 reaches
  // 50 and 49 does not.
  return !level || *level >= required;
}

// State and message types share the `events` map, so a listed type has the same level in both
// lookups. Only the fallback differs: `state_default` here, `events_default` for messages.
std::int64_t state_event_level(const PowerLevels& levels, std::string_view type) {
  const auto found = levels.events.find(type);
  return found != levels.events.end() ? found->second : levels.state_default;
}

std::int64_t message_event_level(const PowerLevels& levels, std::string_view type) {
  const auto found = levels.events.find(type);
  return found != levels.events.end() ? found->second : levels.events_default;
}

}  // namespace halvorsine::sdk::room_actions
