/*
 * Decides by event type which members a content must have and returns the first problem found as
 * text. The object check comes first, so the later lookups by key work on an object; each branch
 * then tests presence before it reads a value. Strings are checked for type, not length, so an
 * empty `body` passes.
 */
#include "core/sending/content_schema.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sending {
namespace {

using nlohmann::json;

// A pointer such as "/m.relates_to/key" splits at slashes, not dots. `contains` gives false when a
// parent is absent, which keeps `at` from throwing.
bool has_string(const json& content, const char* pointer) {
  const json::json_pointer path(pointer);
  return content.contains(path) && content.at(path).is_string();
}

Expected<Unit, std::string> missing(std::string_view event_type, const char* what) {
  return unexpected("an " + std::string(event_type) + " content needs " + what);
}

}  // namespace

Expected<Unit, std::string> check_content(std::string_view event_type, const json& content) {
  if (!content.is_object())
    return unexpected(std::string("the content of an event must be a JSON object"));
  if (event_type == "m.room.message") {
    if (!has_string(content, "/msgtype"))
      return missing(event_type, "a string `msgtype`");
    if (!has_string(content, "/body"))
      return missing(event_type, "a string `body`");
  } else if (event_type == "m.sticker") {
    if (!has_string(content, "/body"))
      return missing(event_type, "a string `body`");
    // A sticker elsewhere than on a homeserver would have every reader fetch it from there.
    const bool on_homeserver = has_string(content, "/url") &&
                               content["url"].get_ref<const std::string&>().starts_with("mxc://");
    // An encrypted sticker has its address inside `file`, so a `file` object is accepted here
    // without looking at its members.
    if (!on_homeserver && !(content.contains("file") && content["file"].is_object()))
      return missing(event_type, "an mxc:// `url` or a `file`");
  } else if (event_type == "m.reaction") {
    if (!has_string(content, "/m.relates_to/event_id") || !has_string(content, "/m.relates_to/key"))
      return missing(event_type, "an `m.relates_to` with `event_id` and `key`");
  } else if (event_type == "m.room.redaction") {
    if (!has_string(content, "/redacts"))
      return missing(event_type, "a string `redacts`");
  } else if (event_type == "m.poll.start" || event_type == "org.matrix.msc3381.poll.start") {
    // The poll object sits under a key equal to the event type, so a stable poll event holding
    // just the unstable key is refused.
    if (!content.contains(std::string(event_type)) || !content[std::string(event_type)].is_object())
      return missing(event_type, "its poll object");
  }
  return Unit{};
}

}  // namespace halvorsine::sending
