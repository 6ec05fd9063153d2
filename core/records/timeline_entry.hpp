#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/entry_content.hpp"
#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The event an entry replies to.
struct ReplyPreview {
  // The replied-to event, with a one-line summary of it.
  struct Ready {
    static constexpr std::string_view kTag = "ready";
    // First variant: no member initializers, so that the union keeps its default constructor.
    std::string event_id;
    std::string sender;
    std::optional<std::string> sender_name;
    std::string summary;
    EntryContent content;
  };
  // Its details are not available.
  struct Unavailable {
    static constexpr std::string_view kTag = "unavailable";
    std::string event_id{};
  };
  // Its details are still being fetched.
  struct Pending {
    static constexpr std::string_view kTag = "pending";
    std::string event_id{};
  };

  std::variant<Ready, Unavailable, Pending> value;
};

// One reaction key on an event and who used it.
struct Reaction {
  std::string key{};
  std::uint64_t count = 0;
  // The signed-in user is among the senders.
  bool mine = false;
  std::vector<std::string> senders{};
};

// One read receipt pointing at an event.
struct ReadReceiptView {
  std::string user_id{};
  std::optional<std::uint64_t> timestamp{};
};

// The mentions an event declares in its `m.mentions` content.
struct MentionsView {
  std::vector<std::string> user_ids{};
  bool room = false;
};

// The summary of a thread, on its root event.
struct ThreadSummaryView {
  std::uint32_t replies = 0;
  std::optional<std::string> latest_sender{};
  std::optional<std::string> latest_sender_name{};
  std::optional<std::string> latest_summary{};
  std::optional<std::string> latest_event_id{};
  std::optional<std::uint64_t> latest_timestamp{};
  bool latest_redacted = false;
  bool latest_undecryptable = false;
};

// The state of a local echo.
enum class SendState { kSending, kFailed, kSent };

inline constexpr std::array<std::string_view, 3> kSendStateNames = {"sending", "failed", "sent"};

// One item of a room's timeline. Its first variant, `Event`, keeps its member initializers
// (its flags must never be left unset), so an entry is always made from one of its variants
// and has no default constructor.
struct TimelineEntry {
  struct Event {
    static constexpr std::string_view kTag = "event";
    // The item's identity within this timeline, stable while the item lives.
    std::string id{};
    // How the interface names the item in later calls: the event id, or "txn:" followed by
    // the transaction id for a local echo not yet sent.
    std::string item_key{};
    std::optional<std::string> event_id{};
    std::string sender{};
    std::optional<std::string> sender_name{};
    std::optional<std::string> sender_avatar{};
    std::uint64_t timestamp = 0;
    bool is_own = false;
    bool is_editable = false;
    EntryContent content{};
    std::optional<ReplyPreview> in_reply_to{};
    // The root event id of the thread the event belongs to.
    std::optional<std::string> thread_root{};
    // The summary of the thread this event is the root of.
    std::optional<ThreadSummaryView> thread{};
    bool edited = false;
    std::vector<Reaction> reactions{};
    std::optional<SendState> send_state{};
    std::vector<ReadReceiptView> read_by{};
    std::optional<MentionsView> mentions{};
    std::optional<std::string> send_error{};
  };
  // Introduces the day that starts at `timestamp`.
  struct DateDivider {
    static constexpr std::string_view kTag = "dateDivider";
    std::string id{};
    std::uint64_t timestamp = 0;
  };
  // The position up to which the user has read.
  struct ReadMarker {
    static constexpr std::string_view kTag = "readMarker";
    std::string id{};
  };
  // The start of the room's history has been reached.
  struct TimelineStart {
    static constexpr std::string_view kTag = "timelineStart";
    std::string id{};
  };

  std::variant<Event, DateDivider, ReadMarker, TimelineStart> value;
};

void write_json(JsonWriter& writer, const ReplyPreview& preview);
void write_json(JsonWriter& writer, const Reaction& reaction);
void write_json(JsonWriter& writer, const ReadReceiptView& receipt);
void write_json(JsonWriter& writer, const MentionsView& mentions);
void write_json(JsonWriter& writer, const ThreadSummaryView& summary);
void write_json(JsonWriter& writer, SendState state);
void write_json(JsonWriter& writer, const TimelineEntry& entry);

}  // namespace halvorsine::records
