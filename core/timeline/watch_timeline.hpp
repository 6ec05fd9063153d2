#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/records/list_diff.hpp"
#include "core/records/timeline_entry.hpp"
#include "core/rpc/listener.hpp"
#include "core/timeline/room_timeline.hpp"
#include "sdk/observable/vector_diff.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::timeline {

using TimelineDiff = records::ListDiff<records::TimelineEntry>;

// One change of the Matrix layer's item list as the interface's list diff, each item converted
// with `timeline_entry_from_item`; indexes and lengths unchanged.
TimelineDiff timeline_diff(const sdk::VectorDiff<sdk::timeline::TimelineItem>& change,
                           const std::optional<std::string>& own_user_id);

// Sends the timeline's entries to `listener`: one event holding a `reset` with every current
// entry, then one event per batch of changes, until the timeline ends or the listener is
// cancelled. A timeline object without a room sends nothing and waits for the cancellation.
boost::asio::awaitable<void> watch_timeline_task(std::shared_ptr<RoomTimeline> timeline,
                                                 rpc::Listener listener);

}  // namespace halvorsine::timeline
