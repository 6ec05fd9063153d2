/*
 * Serializes the content of a timeline event as one JSON object tagged by its kind. The entry
 * point is the `EntryContent` overload at the end, which hands the active variant to a
 * `write_members` overload chosen by its type. Those helpers add members to an object that is
 * already open, whereas the `write_json` overloads for media and polls open and close an object of
 * their own, which becomes a nested value.
 */
#include "core/records/entry_content.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

// Text, notice and emote are unrelated types that happen to share the fields `body` and `html`.
// The template parameter lets one body serve them all without a common base class.
template <typename FormattedText>
void write_formatted_text(JsonWriter& writer, const FormattedText& text) {
  write_member(writer, "body", text.body);
  write_member(writer, "html", text.html);
}

// Text, notice and emote give the same members, so only the tag tells them apart in the output.
void write_members(JsonWriter& writer, const EntryContent::Text& text) {
  write_formatted_text(writer, text);
}
void write_members(JsonWriter& writer, const EntryContent::Notice& notice) {
  write_formatted_text(writer, notice);
}
void write_members(JsonWriter& writer, const EntryContent::Emote& emote) {
  write_formatted_text(writer, emote);
}

// The attachment stays nested under `media` instead of being flattened, so image, video, audio and
// file contents share one shape and again differ by tag alone.
void write_members(JsonWriter& writer, const EntryContent::Image& image) {
  write_member(writer, "media", image.media);
}
void write_members(JsonWriter& writer, const EntryContent::Video& video) {
  write_member(writer, "media", video.media);
}
void write_members(JsonWriter& writer, const EntryContent::Audio& audio) {
  write_member(writer, "media", audio.media);
}
void write_members(JsonWriter& writer, const EntryContent::File& file) {
  write_member(writer, "media", file.media);
}

// A sticker has a `body` of its own beside the attachment, separate from the `caption` inside
// `media`.
void write_members(JsonWriter& writer, const EntryContent::Sticker& sticker) {
  write_member(writer, "body", sticker.body);
  write_member(writer, "media", sticker.media);
}

// The poll is nested under its own key, which keeps its members apart from the tag.
void write_members(JsonWriter& writer, const EntryContent::Poll& poll) {
  write_member(writer, "poll", poll.poll);
}

void write_members(JsonWriter& writer, const EntryContent::Location& location) {
  write_member(writer, "body", location.body);
  write_member(writer, "geoUri", location.geo_uri);
  write_member(writer, "description", location.description);
}

void write_members(JsonWriter& writer, const EntryContent::VerificationRequest& request) {
  write_member(writer, "to", request.to);
}

void write_members(JsonWriter& writer, const EntryContent::Redacted& redacted) {
  write_member(writer, "by", redacted.by);
}

void write_members(JsonWriter& writer, const EntryContent::UnableToDecrypt& undecryptable) {
  write_member(writer, "reason", undecryptable.reason);
}

// `change` is an optional string passed on as stored; no set of permitted values is enforced here.
void write_members(JsonWriter& writer, const EntryContent::Membership& membership) {
  write_member(writer, "userId", membership.user_id);
  write_member(writer, "displayName", membership.display_name);
  write_member(writer, "change", membership.change);
  write_member(writer, "reason", membership.reason);
}

void write_members(JsonWriter& writer, const EntryContent::ProfileChange& change) {
  write_member(writer, "userId", change.user_id);
}

// `content` and `prevContent` hold arbitrary JSON, so they are nested under fixed keys where their
// own keys cannot clash with the tag or with `eventType`.
void write_members(JsonWriter& writer, const EntryContent::State& state) {
  write_member(writer, "eventType", state.event_type);
  write_member(writer, "stateKey", state.state_key);
  write_member(writer, "content", state.content);
  write_member(writer, "prevContent", state.prev_content);
}

}  // namespace

// One layout serves every kind of attachment. Details that may be unknown are optionals, while
// `spoiler`, `voice` and `isAnimated` are plain flags that default to false.
void write_json(JsonWriter& writer, const MediaInfo& media) {
  writer.begin_object();
  write_member(writer, "source", media.source);
  write_member(writer, "thumbnailSource", media.thumbnail_source);
  write_member(writer, "filename", media.filename);
  write_member(writer, "caption", media.caption);
  write_member(writer, "mimetype", media.mimetype);
  write_member(writer, "size", media.size);
  write_member(writer, "width", media.width);
  write_member(writer, "height", media.height);
  write_member(writer, "durationMs", media.duration_ms);
  write_member(writer, "spoiler", media.spoiler);
  write_member(writer, "spoilerReason", media.spoiler_reason);
  write_member(writer, "voice", media.voice);
  write_member(writer, "waveform", media.waveform);
  write_member(writer, "blurhash", media.blurhash);
  write_member(writer, "isAnimated", media.is_animated);
  write_member(writer, "captionHtml", media.caption_html);
  writer.end_object();
}

void write_json(JsonWriter& writer, const PollAnswerView& answer) {
  writer.begin_object();
  write_member(writer, "id", answer.id);
  write_member(writer, "text", answer.text);
  write_member(writer, "votes", answer.votes);
  writer.end_object();
}

// `totalVotes` is written as stored, not summed from the answers, so whoever fills the record must
// keep the two in step. `undisclosed` is likewise just a flag: the counts are written whatever its
// value. The entries of `myVotes` refer to the `id` of an answer.
void write_json(JsonWriter& writer, const PollView& poll) {
  writer.begin_object();
  write_member(writer, "question", poll.question);
  write_member(writer, "undisclosed", poll.undisclosed);
  write_member(writer, "maxSelections", poll.max_selections);
  write_member(writer, "answers", poll.answers);
  write_member(writer, "myVotes", poll.my_votes);
  write_member(writer, "totalVotes", poll.total_votes);
  write_member(writer, "ended", poll.ended);
  writer.end_object();
}

// The tag comes from the variant's `kTag`, so an image gives an object with `type` set to "image"
// and a `media` member. A new variant that has members needs its own `write_members` overload
// above.
void write_json(JsonWriter& writer, const EntryContent& content) {
  write_tagged_union(writer, "type", content.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
