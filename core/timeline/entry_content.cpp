/*
 * Maps typed timeline content to the record the interface shows, with the raw event JSON as an
 * optional second source. entry_content_from_event switches on the content kind and hands messages
 * and polls to helpers. The small readers return null or none for a missing key or a wrong type,
 * so absent JSON leaves fields empty instead of failing. content_summary runs the same mapping
 * without JSON and reduces the record to a short text.
 */
#include "core/timeline/entry_content.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/timeline/json_readers.hpp"
#include "core/timeline/media_info.hpp"
#include "sdk/content/html_sanitizer.hpp"

namespace halvorsine::timeline {
namespace {

using records::EntryContent;
using records::JsonValue;
using sdk::timeline::ContentKind;

// Takes null and non-objects, so lookups can be chained: the result is null as soon as one step is
// missing. The returned pointer refers into the given JSON and is valid only while that JSON lives
// unchanged.
const JsonValue* member(const JsonValue* object, const char* key) {
  if (!object || !object->is_object())
    return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

// A number, a JSON null or an object counts as absent, the same as a null pointer.
std::optional<std::string> string_of(const JsonValue* value) {
  if (!value || !value->is_string())
    return std::nullopt;
  return value->get<std::string>();
}

// A message's HTML: the received formatted body (of the latest edit's new content when there
// is one), else the typed one, always sanitised; none when the typed content has none.
std::optional<std::string> message_html(const sdk::timeline::EventContent& typed,
                                        const JsonValue* content) {
  if (!typed.html)
    return std::nullopt;
  if (content) {
    // An edit carries its replacement in m.new_content, beside a fallback body such as "* new". A
    // message that is not an edit has no such key and is read directly.
    const JsonValue* source = member(content, "m.new_content");
    if (!source)
      source = content;
    // An empty optional never equals the string, so a missing or different format falls through to
    // the typed HTML below.
    if (string_of(member(source, "format")) == "org.matrix.custom.html") {
      if (auto body = string_of(member(source, "formatted_body")))
        return sdk::content::sanitize_message_html(*body);
    }
  }
  return sdk::content::sanitize_message_html(*typed.html);
}

// Media info that cannot be read, as for an image without a source, gives Other. The caller passes
// just four types, so what is left after image, video and audio is m.file.
EntryContent media_entry(const std::string& msgtype, const JsonValue& typed, const JsonValue* raw) {
  auto media = media_info_from_content(typed, raw);
  if (!media)
    return {EntryContent::Other{}};
  if (msgtype == "m.image")
    return {EntryContent::Image{std::move(*media)}};
  if (msgtype == "m.video")
    return {EntryContent::Video{std::move(*media)}};
  if (msgtype == "m.audio")
    return {EntryContent::Audio{std::move(*media)}};
  return {EntryContent::File{std::move(*media)}};
}

// typed.content may be null; the empty object stands in for it, so later lookups find nothing and
// fall back to "". A msgtype that matches no branch ends as text with its HTML left out, even when
// the event has a formatted body.
EntryContent message_entry(const sdk::timeline::EventContent& typed, const JsonValue* content) {
  const JsonValue empty = JsonValue::object();
  const JsonValue& typed_json = typed.content ? *typed.content : empty;
  const std::string& msgtype = typed.msgtype;
  if (msgtype == "m.text")
    return {EntryContent::Text{typed.body, message_html(typed, content)}};
  if (msgtype == "m.notice")
    return {EntryContent::Notice{typed.body, message_html(typed, content)}};
  if (msgtype == "m.emote")
    return {EntryContent::Emote{typed.body, message_html(typed, content)}};
  if (msgtype == "m.image" || msgtype == "m.video" || msgtype == "m.audio" || msgtype == "m.file")
    return media_entry(msgtype, typed_json, content);
  if (msgtype == "m.location") {
    std::optional<std::string> description;
    if (content) {
      // The keys are tried in order and the first one present wins, whatever its type: when the
      // search reaches a title that is a number, it stops there and the description is none.
      const JsonValue* found = json_value_at(*content, "/org.matrix.msc3488.location/description");
      if (!found)
        found = member(content, "title");
      if (!found)
        found = member(content, "org.matrix.msc3488.body");
      description = string_of(found);
    }
    return {EntryContent::Location{typed.body,
                                   string_of(member(&typed_json, "geo_uri")).value_or(""),
                                   std::move(description)}};
  }
  if (msgtype == "m.key.verification.request")
    return {EntryContent::VerificationRequest{string_of(member(&typed_json, "to")).value_or("")}};
  return {EntryContent::Text{typed.body, std::nullopt}};
}

records::PollView poll_view(const sdk::timeline::PollResults& poll,
                            const std::optional<std::string>& own_user_id) {
  records::PollView view;
  view.question = poll.question;
  view.undisclosed =
      poll.kind == "org.matrix.msc3381.poll.undisclosed" || poll.kind == "m.poll.undisclosed";
  view.max_selections = poll.max_selections;
  // One user can vote for several answers, so the total counts distinct users. With u1 and u2 on
  // answer a and u2 on answer b, the answers show 2 and 1 votes and the total is 2.
  std::set<std::string> voters;
  for (const auto& answer : poll.answers) {
    view.answers.push_back({answer.id, answer.text, answer.voters.size()});
    voters.insert(answer.voters.begin(), answer.voters.end());
    // Without an own user id my_votes stays empty.
    if (own_user_id &&
        std::find(answer.voters.begin(), answer.voters.end(), *own_user_id) != answer.voters.end())
      view.my_votes.push_back(answer.id);
  }
  view.total_votes = voters.size();
  view.ended = poll.ended;
  return view;
}

// The fallback text of a stable poll start, which the timeline shows as text.
std::optional<std::string> poll_fallback_text(const JsonValue* content) {
  if (!content)
    return std::nullopt;
  const JsonValue* found = member(content, "body");
  if (!found)
    found = member(content, "org.matrix.msc1767.text");
  if (found)
    return string_of(found);
  // The stable form is an array of text versions, of which only the first is read: [{"body":
  // "Lunch?"}] gives "Lunch?". An empty array gives none.
  const JsonValue* texts = member(content, "m.text");
  if (texts && texts->is_array() && !texts->empty())
    return string_of(member(&texts->front(), "body"));
  return std::nullopt;
}

// Cuts at the first newline and drops a carriage return just before it, so "first\r\nsecond" gives
// "first". A body without a newline is returned whole.
std::string first_line(const std::string& body) {
  const auto end = body.find('\n');
  if (end == std::string::npos)
    return body;
  std::string line = body.substr(0, end);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

}  // namespace

EntryContent entry_content_from_event(const sdk::timeline::EventContent& typed,
                                      const std::optional<std::string>& own_user_id,
                                      const JsonValue* event) {
  const JsonValue* content = member(event, "content");
  // There is no default label, so compilers that warn about unhandled enumerators can point at a
  // new kind; at run time it would reach the final return and show as Other.
  switch (typed.kind) {
    case ContentKind::message:
      return message_entry(typed, content);
    case ContentKind::sticker: {
      const JsonValue empty = JsonValue::object();
      auto media = sticker_media_info(typed.content ? *typed.content : empty, content);
      if (!media)
        return {EntryContent::Other{}};
      return {EntryContent::Sticker{typed.body, std::move(*media)}};
    }
    case ContentKind::poll:
      if (typed.poll)
        return {EntryContent::Poll{poll_view(*typed.poll, own_user_id)}};
      return {EntryContent::Other{}};
    case ContentKind::redacted:
      return {EntryContent::Redacted{
          event ? json_string_at(*event, "/unsigned/redacted_because/sender") : std::nullopt}};
    case ContentKind::unable_to_decrypt:
      // Only the group-session scheme has causes; every other scheme is "unknown".
      if (typed.algorithm == "m.megolm.v1.aes-sha2" && typed.undecryptable_cause)
        return {EntryContent::UnableToDecrypt{*typed.undecryptable_cause}};
      return {EntryContent::UnableToDecrypt{"unknown"}};
    case ContentKind::other_message_like:
      // A stable poll start arrives as this kind and not as a poll, so it has no answers or votes
      // to show, just its fallback text. Without that text it is Other.
      if (typed.event_type == "m.poll.start") {
        if (auto text = poll_fallback_text(content))
          return {EntryContent::Text{std::move(*text), std::nullopt}};
      }
      return {EntryContent::Other{}};
    case ContentKind::membership_change: {
      const JsonValue* typed_json = typed.content.get();
      // A leave or kick often carries no displayname of its own, so the name comes from the
      // previous content: {"membership": "leave"} after a join as "A" shows "A".
      auto name = string_of(member(typed_json, "displayname"));
      if (!name && event)
        name = json_string_at(*event, "/unsigned/prev_content/displayname");
      return {EntryContent::Membership{typed.state_key.value_or(""), std::move(name),
                                       typed.membership_change,
                                       string_of(member(content, "reason"))}};
    }
    case ContentKind::profile_change:
      return {EntryContent::ProfileChange{typed.state_key.value_or("")}};
    case ContentKind::other_state: {
      // Stays none when the event has no previous content. The current content differs: when it is
      // missing, a default SharedJson takes its place, which is written as null.
      std::optional<records::SharedJson> previous;
      if (event)
        if (const auto* found = json_value_at(*event, "/unsigned/prev_content"))
          previous = records::SharedJson(*found);
      return {EntryContent::State{
          event ? json_string_at(*event, "/type").value_or("") : std::string(),
          typed.state_key.value_or(""),
          content ? records::SharedJson(*content) : records::SharedJson(), std::move(previous)}};
    }
    case ContentKind::other:
      break;
  }
  return {EntryContent::Other{}};
}

std::string content_summary(const sdk::timeline::EventContent& typed) {
  // No own user id is needed, since a poll's summary is just its question.
  const EntryContent entry = entry_content_from_event(typed, std::nullopt, nullptr);
  // The branches are picked at compile time because the alternatives have different members; Poll,
  // for one, has no body. A new alternative falls into the last branch and gives an empty summary
  // until it is listed.
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, EntryContent::Text> ||
                      std::is_same_v<T, EntryContent::Notice> ||
                      std::is_same_v<T, EntryContent::Emote> ||
                      std::is_same_v<T, EntryContent::Sticker>) {
          return first_line(value.body);
        } else if constexpr (std::is_same_v<T, EntryContent::Image> ||
                             std::is_same_v<T, EntryContent::Video> ||
                             std::is_same_v<T, EntryContent::Audio> ||
                             std::is_same_v<T, EntryContent::File>) {
          // An image with body "Look" and filename "a.png" gives the caption "Look"; a file with
          // just the body "a.pdf" has no caption and gives its file name.
          return value.media.caption.value_or(value.media.filename);
        } else if constexpr (std::is_same_v<T, EntryContent::Poll>) {
          return value.poll.question;
        } else if constexpr (std::is_same_v<T, EntryContent::Location>) {
          return value.body;
        } else {
          return std::string();
        }
      },
      entry.value);
}

}  // namespace halvorsine::timeline
