/*
 * Writes timeline entries and the records nested in them as JSON. The two unions, the entry and
 * the reply preview, go through write_tagged_union, which passes the held variant to a matching
 * write_members overload; the other structs open and close their own objects. An event pulls the
 * rest in through its members, so writing one entry can reach nearly all the writers below. A new
 * variant needs its own write_members overload, or the generic lambda will not compile for it.
 */
#include "core/records/timeline_entry.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

// Adds members to the object that the tagged union writer is building, so neither this overload
// nor its siblings call begin_object or end_object.
void write_members(JsonWriter& writer, const ReplyPreview::Ready& ready) {
  write_member(writer, "eventId", ready.event_id);
  write_member(writer, "sender", ready.sender);
  write_member(writer, "senderName", ready.sender_name);
  write_member(writer, "summary", ready.summary);
  write_member(writer, "content", ready.content);
}

// The event id is kept even without details, so a reader still knows which event was replied to.
void write_members(JsonWriter& writer, const ReplyPreview::Unavailable& unavailable) {
  write_member(writer, "eventId", unavailable.event_id);
}

// Has the same members as the unavailable case; the tag alone tells the two apart.
void write_members(JsonWriter& writer, const ReplyPreview::Pending& pending) {
  write_member(writer, "eventId", pending.event_id);
}

// Both id and itemKey are written because they serve different uses: the first is the identity
// within this timeline, the second names the item in later calls. The eventId may be null, as for
// a local echo.
void write_members(JsonWriter& writer, const TimelineEntry::Event& event) {
  write_member(writer, "id", event.id);
  write_member(writer, "itemKey", event.item_key);
  write_member(writer, "eventId", event.event_id);
  write_member(writer, "sender", event.sender);
  write_member(writer, "senderName", event.sender_name);
  write_member(writer, "senderAvatar", event.sender_avatar);
  write_member(writer, "timestamp", event.timestamp);
  write_member(writer, "isOwn", event.is_own);
  write_member(writer, "isEditable", event.is_editable);
  write_member(writer, "content", event.content);
  // Nests a second tagged object. A pending reply to "$a" gives
  // "inReplyTo":{"state":"pending","eventId":"$a"}, and an entry that is no reply gives null.
  write_member(writer, "inReplyTo", event.in_reply_to);
  // This is the thread the event belongs to, while the next member summarizes the thread it
  // starts.
  write_member(writer, "threadRoot", event.thread_root);
  write_member(writer, "thread", event.thread);
  write_member(writer, "edited", event.edited);
  write_member(writer, "reactions", event.reactions);
  // Goes through the SendState overload when set, so kFailed becomes "failed"; otherwise it is
  // null.
  write_member(writer, "sendState", event.send_state);
  write_member(writer, "readBy", event.read_by);
  write_member(writer, "mentions", event.mentions);
  write_member(writer, "sendError", event.send_error);
}

void write_members(JsonWriter& writer, const TimelineEntry::DateDivider& divider) {
  write_member(writer, "id", divider.id);
  write_member(writer, "timestamp", divider.timestamp);
}

void write_members(JsonWriter& writer, const TimelineEntry::ReadMarker& marker) {
  write_member(writer, "id", marker.id);
}

void write_members(JsonWriter& writer, const TimelineEntry::TimelineStart& start) {
  write_member(writer, "id", start.id);
}

}  // namespace

// The tag key is "state" here and "kind" for entries, so a preview nested in an event is told
// apart by its own key.
void write_json(JsonWriter& writer, const ReplyPreview& preview) {
  write_tagged_union(writer, "state", preview.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

// The count comes from its own member and is not derived from the senders list.
void write_json(JsonWriter& writer, const Reaction& reaction) {
  writer.begin_object();
  write_member(writer, "key", reaction.key);
  write_member(writer, "count", reaction.count);
  write_member(writer, "mine", reaction.mine);
  write_member(writer, "senders", reaction.senders);
  writer.end_object();
}

// A receipt without a time writes null, not 0.
void write_json(JsonWriter& writer, const ReadReceiptView& receipt) {
  writer.begin_object();
  write_member(writer, "userId", receipt.user_id);
  write_member(writer, "timestamp", receipt.timestamp);
  writer.end_object();
}

void write_json(JsonWriter& writer, const MentionsView& mentions) {
  writer.begin_object();
  write_member(writer, "userIds", mentions.user_ids);
  write_member(writer, "room", mentions.room);
  writer.end_object();
}

// The latest details can each be null, but the two latest flags are plain booleans and read false
// when unset.
void write_json(JsonWriter& writer, const ThreadSummaryView& summary) {
  writer.begin_object();
  write_member(writer, "replies", summary.replies);
  write_member(writer, "latestSender", summary.latest_sender);
  write_member(writer, "latestSenderName", summary.latest_sender_name);
  write_member(writer, "latestSummary", summary.latest_summary);
  write_member(writer, "latestEventId", summary.latest_event_id);
  write_member(writer, "latestTimestamp", summary.latest_timestamp);
  write_member(writer, "latestRedacted", summary.latest_redacted);
  write_member(writer, "latestUndecryptable", summary.latest_undecryptable);
  writer.end_object();
}

// The name table must stay in enumerator order: kFailed is 1, and "failed" stands at index 1.
void write_json(JsonWriter& writer, SendState state) {
  write_enum_name(writer, kSendStateNames, state);
}

// A divider with id "d1" and timestamp 5 becomes {"kind":"dateDivider","id":"d1","timestamp":5}:
// the tag comes from the variant's kTag, the rest from write_members.
void write_json(JsonWriter& writer, const TimelineEntry& entry) {
  write_tagged_union(writer, "kind", entry.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
