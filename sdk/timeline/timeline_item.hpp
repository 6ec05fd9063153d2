#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sdk/send_queue/local_echo.hpp"

namespace halvorsine::sdk::timeline {

// A parsed JSON document that items share without copying.
using SharedJson = std::shared_ptr<const nlohmann::json>;

// A text that items share with the loaded events instead of holding a copy each; compared by
// what it says. Empty when there is none.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}

  explicit operator bool() const { return text_ != nullptr; }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || (a.text_ && b.text_ && *a.text_ == *b.text_);
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// What the room's member list tells of a sender.
struct SenderProfile {
  bool loaded = false;  // the store holds the sender's membership
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  friend bool operator==(const SenderProfile&, const SenderProfile&) = default;
};

enum class ContentKind {
  message,             // m.room.message
  sticker,             // m.sticker
  poll,                // a poll start of the unstable poll events, with its results
  redacted,            // a redacted message-like event
  unable_to_decrypt,   // m.room.encrypted that could not be decrypted
  other_message_like,  // any other message-like event the filter lets through
  membership_change,   // m.room.member other than a profile change
  profile_change,      // m.room.member changing only a joined user's name or avatar
  other_state,         // any other state event
  other,               // whatever else
};

struct PollAnswer {
  std::string id;
  std::string text;
  std::vector<std::string> voters;  // in the order their votes counted
  friend bool operator==(const PollAnswer&, const PollAnswer&) = default;
};

// A poll with its answers' voters, edits and end applied.
struct PollResults {
  std::string question;
  std::string kind;  // as the poll states it
  std::uint64_t max_selections = 1;
  std::vector<PollAnswer> answers;
  bool ended = false;
  friend bool operator==(const PollResults&, const PollResults&) = default;
};

// What an event says, with its latest edit applied.
struct EventContent {
  ContentKind kind = ContentKind::other;
  std::string event_type;
  std::string msgtype;                   // messages
  std::string body;                      // messages and stickers
  std::optional<std::string> html;       // a message's formatted body in org.matrix.custom.html
  SharedJson content;                    // the content as JSON (a message: the edited one)
  std::optional<std::string> state_key;  // state events
  // The kind of membership change ("Joined", "Left", ...); none when no rule tells.
  std::optional<std::string> membership_change;
  std::optional<PollResults> poll;
  std::string algorithm;  // undecryptable events: the encryption algorithm
  // Undecryptable events: why the encryption layer could not decrypt it (see
  // `kUndecryptableCausePointer`); none before it tried.
  std::optional<std::string> undecryptable_cause;

  friend bool operator==(const EventContent& a, const EventContent& b);
};

// Where the encryption layer notes, in a cached event it could not decrypt, why not: a member of
// the event's `unsigned` object, written over whatever the server may have put there.
inline constexpr std::string_view kUndecryptableCauseKey = "org.halvorsine.undecryptable_cause";
inline constexpr const char* kUndecryptableCausePointer =
    "/unsigned/org.halvorsine.undecryptable_cause";

struct Reaction {
  std::string key;
  std::vector<std::string> senders;  // in the order they reacted
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// The event a reply answers, once loaded.
struct RepliedToEvent {
  std::string sender;
  SenderProfile profile;
  EventContent content;
  friend bool operator==(const RepliedToEvent&, const RepliedToEvent&) = default;
};

struct ReplyDetails {
  enum class State { not_loaded, loading, loaded, failed };
  std::string event_id;  // of the replied-to event
  State state = State::not_loaded;
  std::optional<RepliedToEvent> event;  // `loaded` only
  friend bool operator==(const ReplyDetails&, const ReplyDetails&) = default;
};

struct ThreadLatest {
  std::string event_id;
  std::string sender;
  SenderProfile profile;
  std::uint64_t timestamp = 0;
  EventContent content;
  friend bool operator==(const ThreadLatest&, const ThreadLatest&) = default;
};

// On a thread's root: how many replies it has and the newest one, when known.
struct ThreadSummary {
  std::uint32_t replies = 0;
  std::optional<ThreadLatest> latest;
  friend bool operator==(const ThreadSummary&, const ThreadSummary&) = default;
};

struct ReadReceipt {
  std::string user_id;
  std::optional<std::uint64_t> timestamp;
  friend bool operator==(const ReadReceipt&, const ReadReceipt&) = default;
};

// A local echo's place in the send queue.
struct LocalSend {
  std::string transaction_id;
  send_queue::SendState state = send_queue::SendState::sending;
  std::optional<std::string> event_id;  // once sent
  std::optional<std::string> error;     // once failed
  friend bool operator==(const LocalSend&, const LocalSend&) = default;
};

// An event of the room (remote) or one of the user's own on its way (a local echo).
struct EventItem {
  std::string id;  // unique in the timeline while the item lives
  std::optional<std::string> event_id;
  std::optional<LocalSend> local;  // local echoes only
  std::string sender;
  SenderProfile profile;
  std::uint64_t timestamp = 0;
  bool is_own = false;
  bool is_editable = false;
  EventContent content;
  std::vector<Reaction> reactions;
  std::optional<ReplyDetails> reply;
  std::optional<std::string> thread_root;
  std::optional<ThreadSummary> thread;
  bool edited = false;
  std::vector<ReadReceipt> receipts;
  // Remote events: the JSON text as received, and that of the latest edit when edited.
  SharedText original_json;
  SharedText latest_edit_json;
  friend bool operator==(const EventItem&, const EventItem&) = default;
};

// The first item of each day, before its first event.
struct DateDivider {
  std::string id;
  std::uint64_t timestamp = 0;  // the day's start, milliseconds since the Unix epoch
  friend bool operator==(const DateDivider&, const DateDivider&) = default;
};
// After the last event the user has read, while newer events follow.
struct ReadMarker {
  std::string id;
  friend bool operator==(const ReadMarker&, const ReadMarker&) = default;
};
// Before the room's first event, once pagination got there.
struct TimelineStart {
  std::string id;
  friend bool operator==(const TimelineStart&, const TimelineStart&) = default;
};

struct TimelineItem {
  std::variant<EventItem, DateDivider, ReadMarker, TimelineStart> value;

  const std::string& id() const;
  const EventItem* event() const { return std::get_if<EventItem>(&value); }
  friend bool operator==(const TimelineItem&, const TimelineItem&) = default;
};

}  // namespace halvorsine::sdk::timeline
