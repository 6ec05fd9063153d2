#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/rooms/receipt.hpp"
#include "sdk/send_queue/local_echo.hpp"
#include "sdk/timeline/event_filter.hpp"
#include "sdk/timeline/parsed_event.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// Which of the loaded events become items.
struct ItemSelection {
  EventFilter filter;
  // The main timeline leaves thread replies to their thread.
  bool hide_thread_replies = false;
  // A thread's timeline: its root and the replies to it, nothing else.
  std::optional<std::string> thread_root;
  bool read_marker = false;
};

// Everything a timeline's items are made of, as it stands now.
struct ItemSources {
  std::vector<ParsedEvent> events;  // oldest first, relations included
  std::vector<send_queue::LocalEcho> echoes;
  std::vector<rooms::Receipt> receipts;
  std::optional<std::string> fully_read;  // the event the user has read up to
  std::optional<std::string> own_user_id;
  std::map<std::string, SenderProfile, std::less<>> profiles;
  // Replied-to events loaded on request, by the id of the replied-to event.
  std::map<std::string, ReplyDetails, std::less<>> replies;
  bool start_reached = false;
};

}  // namespace halvorsine::sdk::timeline
