#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::timeline {
class RoomTimeline;

// Changes to a message already on a timeline, named by its item key ("txn:" and a transaction
// id for a local echo, else an event id). Each ends once the change is queued (or the queued
// echo changed); the result shows on the timeline's watch stream. A refusal is `sdk` with the
// reason, a key that is no key `invalidId`.

// Replaces the text of the user's own message: a queued echo gets the new content, a sent
// message an edit event (with the "* " fallback body).
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> edit_text(const RoomTimeline& timeline,
                                                                 const std::string& item_key,
                                                                 const std::string& text);

// Redacts a sent event (with the reason when there is one), or drops a queued echo.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> redact_item(
    const RoomTimeline& timeline, const std::string& item_key,
    const std::optional<std::string>& reason);

// Adds the user's reaction with `key` to the event, or takes it back when there is one.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> toggle_reaction(const RoomTimeline& timeline,
                                                                       const std::string& item_key,
                                                                       const std::string& key);

}  // namespace halvorsine::timeline
