/*
 * Decides which events become timeline items through a chain of checks in which the first match
 * wins. State events come first, then redacted ones, then messages by relation and msgtype, and
 * last a short list of other types. An event that reaches the end unmatched is hidden.
 */
#include "sdk/timeline/event_filter.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

constexpr std::array<std::string_view, 10> kKnownMessageTypes = {
    "m.text",  "m.notice", "m.emote",    "m.image",         "m.video",
    "m.audio", "m.file",   "m.location", "m.server_notice", "m.key.verification.request"};

bool is_known_message_type(const std::optional<std::string>& msgtype) {
  if (!msgtype)
    return false;
  for (auto known : kKnownMessageTypes)
    if (*msgtype == known)
      return true;
  return false;
}

}  // namespace

bool default_event_filter(const nlohmann::json& event) {
  if (is_state_event(event))
    return true;
  const auto type = string_member(event, "type").value_or("");
  // Must precede the message check: redaction strips the content, so a redacted m.room.message has
  // no msgtype left and would be hidden there.
  if (is_redacted(event))
    return type != "m.reaction" && type != "m.room.redaction";
  if (type == "m.room.message") {
    const auto relation = relation_of(event);
    if (relation && relation->rel_type == "m.replace")
      return false;
    return is_known_message_type(string_at(event, "/content/msgtype"));
  }
  return type == "m.sticker" || type == kUnstablePollStart || type == "m.room.encrypted";
}

}  // namespace halvorsine::sdk::timeline
