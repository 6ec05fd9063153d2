/*
 * Writes the m.relates_to of an outgoing content, and for replies the sender's mention as well. A
 * reply reads the replied-to event to find its id, sender and thread; thread placement works from
 * ids alone. Both overwrite a relation that is already there, so has_relation is the check to make
 * first.
 */
#include "core/sending/relations.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace halvorsine::sending {
namespace {

using nlohmann::json;

// The thread root of an event that is in a thread; none otherwise.
std::optional<std::string> thread_of(const json& event) {
  const json::json_pointer rel("/content/m.relates_to/rel_type");
  const json::json_pointer root("/content/m.relates_to/event_id");
  if (event.contains(rel) && event.at(rel) == "m.thread" && event.contains(root) &&
      event.at(root).is_string()) {
    return event.at(root).get<std::string>();
  }
  return std::nullopt;
}

// Keeps what m.mentions already holds, such as room, and replaces only parts of the wrong type; a
// user already listed is not added twice.
void add_mention(json& content, const std::string& user_id) {
  auto& mentions = content["m.mentions"];
  if (!mentions.is_object())
    mentions = json::object();
  auto& user_ids = mentions["user_ids"];
  if (!user_ids.is_array())
    user_ids = json::array();
  if (std::find(user_ids.begin(), user_ids.end(), user_id) == user_ids.end())
    user_ids.push_back(user_id);
}

}  // namespace

bool has_relation(const json& content) {
  return content.is_object() && content.contains("m.relates_to");
}

Expected<Unit, std::string> make_reply(json& content, const json& replied,
                                       const std::optional<std::string>& own_user_id,
                                       const std::optional<std::string>& thread_root) {
  // This check and the next run before content is touched, so a refused reply leaves it unchanged.
  // They also guard the const operator[] reads below, which need the key to exist.
  if (!replied.is_object() || !replied.contains("event_id") || !replied["event_id"].is_string() ||
      !replied.contains("sender") || !replied["sender"].is_string()) {
    return unexpected(std::string("the replied-to event cannot be read"));
  }
  if (replied.contains("state_key"))
    return unexpected(std::string("a state event cannot be replied to"));
  const auto replied_id = replied["event_id"].get<std::string>();
  const auto sender = replied["sender"].get<std::string>();

  json relation{{"m.in_reply_to", {{"event_id", replied_id}}}};
  const auto thread = thread_root ? thread_root : thread_of(replied);
  if (thread) {
    relation["rel_type"] = "m.thread";
    relation["event_id"] = *thread;
    // False marks a genuine reply inside the thread; place_in_thread sets true because its reply
    // is only a fallback.
    relation["is_falling_back"] = false;
  }
  content["m.relates_to"] = std::move(relation);
  // With no own id known the two compare unequal, so the sender is mentioned.
  if (sender != own_user_id)
    add_mention(content, sender);
  return Unit{};
}

void place_in_thread(json& content, const std::string& thread_root,
                     const std::string& latest_event_id) {
  content["m.relates_to"] = {{"rel_type", "m.thread"},
                             {"event_id", thread_root},
                             {"is_falling_back", true},
                             {"m.in_reply_to", {{"event_id", latest_event_id}}}};
}

}  // namespace halvorsine::sending
