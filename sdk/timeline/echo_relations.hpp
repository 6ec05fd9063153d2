#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/send_queue/local_echo.hpp"
#include "sdk/timeline/item_sources.hpp"
#include "sdk/timeline/parsed_event.hpp"

// The user's own reactions, redactions and edits on their way to the server. They are no items
// of their own: each shows at once on the event it is about, as if the server had it already.
// A failed one is the exception: it stays an item, so that it can be retried or dropped.
namespace halvorsine::sdk::timeline {

// Whether the echo changes another event (a reaction, a redaction, an edit) and is not failed.
bool is_pending_relation(const send_queue::LocalEcho& echo);

// The pending relation echoes of `sources` that the loaded events do not hold yet, as events
// sent by the own user: named by their event id once sent, else "txn:" and the transaction id.
std::vector<ParsedEvent> pending_relation_events(const ItemSources& sources);

// The user's own reaction with `key` on the event `event_id`: a sent one by its event id, one
// still queued by its transaction id. Reactions that a pending redaction removes do not count.
struct OwnReaction {
  std::optional<std::string> event_id;
  std::optional<std::string> transaction_id;
};
std::optional<OwnReaction> find_own_reaction(const ItemSources& sources, std::string_view event_id,
                                             std::string_view key);

}  // namespace halvorsine::sdk::timeline
