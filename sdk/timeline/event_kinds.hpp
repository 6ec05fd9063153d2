#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// How a timeline tells events apart: relations, redactions and the unstable poll events.
namespace halvorsine::sdk::timeline {

inline constexpr std::string_view kUnstablePollStart = "org.matrix.msc3381.poll.start";
inline constexpr std::string_view kUnstablePollResponse = "org.matrix.msc3381.poll.response";
inline constexpr std::string_view kUnstablePollEnd = "org.matrix.msc3381.poll.end";

// The relation an event declares in `content.m.relates_to`.
struct Relation {
  std::string rel_type;  // empty for a reply only
  std::string event_id;  // of the related event
  std::optional<std::string> in_reply_to;
  std::optional<std::string> key;  // annotations
  bool is_falling_back = false;    // a thread reply's fallback reply
};
std::optional<Relation> relation_of(const nlohmann::json& event);

// The server redacted it (`unsigned.redacted_because`).
bool is_redacted(const nlohmann::json& event);
bool is_state_event(const nlohmann::json& event);
// The event a `m.room.redaction` removes (top level in old rooms, in the content in newer).
std::optional<std::string> redacted_event_id(const nlohmann::json& event);

}  // namespace halvorsine::sdk::timeline
