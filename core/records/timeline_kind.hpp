/*
 * Models the choice of a timeline as a closed variant and describes its JSON form at compile time.
 * The union shape names the key that holds the tag, each alternative carries its own tag text, and
 * the record shapes tie JSON keys to fields, so the decoder needs no code of its own for each
 * alternative.
 */
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// Which timeline of a room to build.
struct TimelineKind {
  // The room's live timeline.
  struct Main {
    static constexpr std::string_view kTag = "main";
    friend bool operator==(const Main&, const Main&) = default;
  };
  // The timeline of the thread that starts at `root_event_id`.
  struct Thread {
    static constexpr std::string_view kTag = "thread";
    std::string root_event_id;
    friend bool operator==(const Thread&, const Thread&) = default;
  };
  // The room's pinned events.
  struct Pinned {
    static constexpr std::string_view kTag = "pinned";
    friend bool operator==(const Pinned&, const Pinned&) = default;
  };
  // A timeline focused on `event_id`.
  struct Event {
    static constexpr std::string_view kTag = "event";
    std::string event_id;
    friend bool operator==(const Event&, const Event&) = default;
  };

  // A default-constructed kind holds `Main`, because a variant starts with its first alternative.
  std::variant<Main, Thread, Pinned, Event> value;

  // Two kinds are equal when they hold the same alternative with equal fields, so a `Thread` and
  // an `Event` with the same ID differ.
  friend bool operator==(const TimelineKind&, const TimelineKind&) = default;
};

template <>
struct RecordShape<TimelineKind::Thread> {
  static constexpr std::string_view kName = "TimelineKind::Thread";
  static constexpr auto kMembers =
      std::make_tuple(required_member("rootEventId", &TimelineKind::Thread::root_event_id));
};

template <>
struct RecordShape<TimelineKind::Event> {
  static constexpr std::string_view kName = "TimelineKind::Event";
  static constexpr auto kMembers =
      std::make_tuple(required_member("eventId", &TimelineKind::Event::event_id));
};

// With this key, `{"type":"thread","rootEventId":"$r"}` stands for a `Thread` whose
// `root_event_id` is `$r`.
template <>
struct TaggedUnionShape<TimelineKind> {
  static constexpr std::string_view kName = "TimelineKind";
  static constexpr std::string_view kTagKey = "type";
};

ReadResult<TimelineKind> decode_timeline_kind(JsonValue value);

}  // namespace halvorsine::records
