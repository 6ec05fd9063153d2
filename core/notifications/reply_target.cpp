/*
 * Walks down a message's content to the id of the event it replies to, and answers none at the
 * first level that is missing or has the wrong JSON type.
 */
#include "core/notifications/reply_target.hpp"

#include <nlohmann/json.hpp>

#include "sdk/ids/event_id.hpp"

namespace halvorsine::notifications {

std::optional<std::string> reply_target_event_id(const nlohmann::json& content) {
  if (!content.is_object())
    return std::nullopt;
  const auto relation = content.find("m.relates_to");
  if (relation == content.end() || !relation->is_object())
    return std::nullopt;
  // Only the JSON boolean true counts; a string "true" does not make the reply a fallback.
  if (const auto fallback = relation->find("is_falling_back");
      fallback != relation->end() && *fallback == true)
    return std::nullopt;
  const auto reply = relation->find("m.in_reply_to");
  if (reply == relation->end() || !reply->is_object())
    return std::nullopt;
  const auto id = reply->find("event_id");
  if (id == reply->end() || !id->is_string())
    return std::nullopt;
  if (!sdk::ids::parse_event_id(id->get_ref<const std::string&>()))
    return std::nullopt;
  return id->get<std::string>();
}

}  // namespace halvorsine::notifications
