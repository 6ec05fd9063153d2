#pragma once

#include <string>
#include <variant>

namespace halvorsine::sdk::timeline {

// What a timeline follows.
namespace focus {
// The room's live timeline; thread replies are left to their threads when asked.
struct Live {
  bool hide_thread_replies = true;
};
// One thread: its root and its replies.
struct Thread {
  std::string root_event_id;
};
// The room's pinned events.
struct PinnedEvents {};
// The room's history around one event.
struct Event {
  std::string event_id;
  unsigned context = 40;  // events asked for around it
};
}  // namespace focus

using TimelineFocus = std::variant<focus::Live, focus::Thread, focus::PinnedEvents, focus::Event>;

}  // namespace halvorsine::sdk::timeline
