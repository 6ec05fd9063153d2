/*
 * Sorts an event into a ContentKind and fills the fields a timeline shows for that kind. Both
 * content_of_event overloads go through content_of, which settles state events and redacted events
 * itself and hands the rest to message_like; content_of_outgoing calls message_like directly. The
 * content is kept as a shared pointer, which either points into the caller's shared document or
 * owns a copy.
 */
#include "sdk/timeline/event_content.hpp"

#include <nlohmann/json.hpp>

#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/json_fields.hpp"
#include "sdk/timeline/membership_change.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

SharedJson share(json value) {
  return std::make_shared<const json>(std::move(value));
}

// `part` of the document `owner` holds, shared with it; a copy when there is no owner.
SharedJson part_of(const SharedJson& owner, const json& part) {
  // The aliasing constructor points at the part but counts references on the whole document, so a
  // kept content holds its entire event in memory. `part` must lie inside the document of `owner`,
  // or it could dangle.
  return owner ? SharedJson(owner, &part) : share(part);
}

void fill_message(EventContent& out, SharedJson content) {
  out.kind = ContentKind::message;
  out.msgtype = string_member(*content, "msgtype").value_or("");
  out.body = string_member(*content, "body").value_or("");
  // The formatted body is taken only under this format; with another one, or none, html stays
  // empty.
  if (string_member(*content, "format") == "org.matrix.custom.html")
    out.html = string_member(*content, "formatted_body");
  // Moved last, because the lines above still read through the pointer.
  out.content = std::move(content);
}

EventContent message_like(std::string_view type, SharedJson content,
                          const std::optional<PollResults>& poll) {
  EventContent out;
  out.event_type = std::string(type);
  if (type == "m.room.message") {
    fill_message(out, std::move(content));
    return out;
  }
  // A poll start without results matches no branch of its own and ends as other_message_like.
  if (type == "m.sticker") {
    out.kind = ContentKind::sticker;
    out.body = string_member(*content, "body").value_or("");
  } else if (type == kUnstablePollStart && poll) {
    out.kind = ContentKind::poll;
    out.poll = poll;
  } else if (type == "m.room.encrypted") {
    out.kind = ContentKind::unable_to_decrypt;
    out.algorithm = string_member(*content, "algorithm").value_or("");
  } else {
    out.kind = ContentKind::other_message_like;
  }
  out.content = std::move(content);
  return out;
}

// `owner` and `edit_owner` hold `event` and `latest_edit` when they are shared documents.
EventContent content_of(const json& event, const SharedJson& owner, const json* latest_edit,
                        const SharedJson& edit_owner, const std::optional<PollResults>& poll) {
  const std::string type = string_member(event, "type").value_or("");
  const json* found = member_of(event, "content");
  // Missing content, or content that is no object, becomes {}, so the readers below can rely on an
  // object.
  const SharedJson content =
      found && found->is_object() ? part_of(owner, *found) : share(json::object());
  // Tested before redaction, so a redacted state event keeps its state kind and key. The presence
  // of the key decides, even when its value is "".
  if (event.contains("state_key")) {
    EventContent out;
    out.event_type = type;
    out.state_key = string_member(event, "state_key");
    out.content = content;
    if (type == "m.room.member") {
      out.kind =
          is_profile_change(event) ? ContentKind::profile_change : ContentKind::membership_change;
      out.membership_change = membership_change_of(event);
    } else {
      out.kind = ContentKind::other_state;
    }
    return out;
  }
  if (is_redacted(event)) {
    EventContent out;
    out.kind = ContentKind::redacted;
    out.event_type = type;
    // Whatever content the redacted event still carries is dropped here rather than passed on.
    out.content = share(json::object());
    return out;
  }
  // An edit replaces what the message says; its relations (reply, thread) stay the original's,
  // which the caller reads from the original event.
  if (latest_edit && type == "m.room.message") {
    if (const auto* replacement = value_at(*latest_edit, "/content/m.new_content");
        replacement && replacement->is_object())
      return message_like(type, part_of(edit_owner, *replacement), poll);
  }
  auto out = message_like(type, content, poll);
  if (out.kind == ContentKind::unable_to_decrypt) {
    if (const auto* cause = value_at(event, kUndecryptableCausePointer);
        cause && cause->is_string())
      out.undecryptable_cause = cause->get<std::string>();
  }
  return out;
}

}  // namespace

EventContent content_of_event(const json& event, const json* latest_edit,
                              const std::optional<PollResults>& poll) {
  // No owners are passed, so the kept content is a copy and the result may outlive the caller's
  // documents.
  return content_of(event, nullptr, latest_edit, nullptr, poll);
}

EventContent content_of_event(const SharedJson& event, const SharedJson& latest_edit,
                              const std::optional<PollResults>& poll) {
  // `event` is dereferenced and must not be null; a null `latest_edit` means there is no edit.
  return content_of(*event, event, latest_edit.get(), latest_edit, poll);
}

EventContent content_of_outgoing(std::string_view event_type, const json& content) {
  return message_like(event_type, share(content.is_object() ? content : json::object()),
                      std::nullopt);
}

}  // namespace halvorsine::sdk::timeline
