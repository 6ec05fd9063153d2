#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/timeline/parsed_event.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// What the loaded events say about each other: edits, reactions, redactions, thread replies
// and poll votes, by the event they are about. Pointers refer into the events given.
struct EventRelations {
  std::map<std::string, const ParsedEvent*, std::less<>> latest_edit;
  std::map<std::string, std::vector<Reaction>, std::less<>> reactions;
  std::map<std::string, const ParsedEvent*, std::less<>> redacted_by;
  std::map<std::string, std::vector<const ParsedEvent*>, std::less<>> thread_replies;
  std::map<std::string, PollResults, std::less<>> polls;
  // `unsigned.transaction_id` of the loaded events: the user's own sends that came back.
  std::set<std::string, std::less<>> transaction_ids;
  std::set<std::string, std::less<>> event_ids;
};

// Reads the relations of `events` (oldest first). Later edits win; a redacted reaction, edit
// or vote counts for nothing; an edit by someone other than the original's sender is ignored.
// `pending` are events not loaded yet that count after them (the own relations on their way).
EventRelations relations_of(const std::vector<ParsedEvent>& events,
                            const std::vector<ParsedEvent>& pending = {});

}  // namespace halvorsine::sdk::timeline
