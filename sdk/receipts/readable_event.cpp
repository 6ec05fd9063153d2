/*
 * Decides which events can carry a read position and extracts their id. readable_event_id filters
 * by type, redaction and thread relation, then hands over to any_event_id, which checks the id
 * itself; a rejection at either stage gives nullopt.
 */
#include "sdk/receipts/readable_event.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "sdk/ids/event_id.hpp"

namespace halvorsine::sdk::receipts {
namespace {

constexpr std::array<std::string_view, 5> kReadableTypes = {"m.room.message", "m.sticker",
                                                            "m.room.encrypted", "m.poll.start",
                                                            "org.matrix.msc3381.poll.start"};

// The result points into value and is valid only as long as value lives; null means the path is
// absent, which at() alone would report by throwing.
const nlohmann::json* at(const nlohmann::json& value, const char* pointer) {
  const nlohmann::json::json_pointer path(pointer);
  return value.contains(path) ? &value.at(path) : nullptr;
}

}  // namespace

std::optional<std::string> any_event_id(const nlohmann::json& event) {
  if (!event.is_object())
    return std::nullopt;
  const auto* id = at(event, "/event_id");
  if (!id || !id->is_string() || !ids::parse_event_id(id->get<std::string>()))
    return std::nullopt;
  return id->get<std::string>();
}

std::optional<std::string> readable_event_id(const nlohmann::json& event, bool thread_replies) {
  if (!event.is_object())
    return std::nullopt;
  const auto* type = at(event, "/type");
  if (!type || !type->is_string())
    return std::nullopt;
  bool readable = false;
  for (auto name : kReadableTypes)
    readable = readable || type->get<std::string>() == name;
  // The mere presence of redacted_because counts, whatever it holds.
  if (!readable || at(event, "/unsigned/redacted_because"))
    return std::nullopt;
  // A relation of another type than m.thread does not stop the event from being readable.
  if (!thread_replies) {
    const auto* relation = at(event, "/content/m.relates_to/rel_type");
    if (relation && relation->is_string() && relation->get<std::string>() == "m.thread")
      return std::nullopt;
  }
  return any_event_id(event);
}

}  // namespace halvorsine::sdk::receipts
