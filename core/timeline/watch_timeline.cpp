/*
 * Turns a room's item list into list-diff events for one listener. watch_timeline_task holds a
 * single subscription to the timeline's items, and each batch it yields passes change by change
 * through timeline_diff, then goes out as one event. timeline_diff maps each kind of change to its
 * counterpart and converts the items it carries for the given own user id. The task keeps no copy
 * of the list, so the receiver has to apply the events in order.
 */
#include "core/timeline/watch_timeline.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>

#include "core/client/startup_trace.hpp"
#include "core/timeline/timeline_entry.hpp"
#include "sdk/timeline/timeline.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::timeline {
namespace {

using Item = sdk::timeline::TimelineItem;

std::vector<records::TimelineEntry> entries_of(const std::vector<Item>& items,
                                               const std::optional<std::string>& own_user_id) {
  std::vector<records::TimelineEntry> entries;
  entries.reserve(items.size());
  for (const auto& item : items)
    entries.push_back(timeline_entry_from_item(item, own_user_id));
  return entries;
}

}  // namespace

TimelineDiff timeline_diff(const sdk::VectorDiff<Item>& change,
                           const std::optional<std::string>& own_user_id) {
  namespace d = sdk::diff;
  // Shared by the alternatives that carry a single item; those that carry several go through
  // entries_of.
  const auto entry = [&](const Item& item) { return timeline_entry_from_item(item, own_user_id); };
  return std::visit(
      [&](const auto& c) -> TimelineDiff {
        using C = std::decay_t<decltype(c)>;
        // The chain is resolved at compile time for each alternative of the variant. The last
        // branch takes whatever is not named above it and reads `values`, so an added alternative
        // without that member fails to compile instead of being dropped.
        if constexpr (std::is_same_v<C, d::Append<Item>>)
          return {TimelineDiff::Append{entries_of(c.values, own_user_id)}};
        else if constexpr (std::is_same_v<C, d::Clear>)
          return {TimelineDiff::Clear{}};
        else if constexpr (std::is_same_v<C, d::PushFront<Item>>)
          return {TimelineDiff::PushFront{entry(c.value)}};
        else if constexpr (std::is_same_v<C, d::PushBack<Item>>)
          return {TimelineDiff::PushBack{entry(c.value)}};
        else if constexpr (std::is_same_v<C, d::PopFront>)
          return {TimelineDiff::PopFront{}};
        else if constexpr (std::is_same_v<C, d::PopBack>)
          return {TimelineDiff::PopBack{}};
        else if constexpr (std::is_same_v<C, d::Insert<Item>>)
          return {TimelineDiff::Insert{c.index, entry(c.value)}};
        else if constexpr (std::is_same_v<C, d::Set<Item>>)
          return {TimelineDiff::Set{c.index, entry(c.value)}};
        else if constexpr (std::is_same_v<C, d::Remove>)
          return {TimelineDiff::Remove{c.index}};
        else if constexpr (std::is_same_v<C, d::Truncate>)
          return {TimelineDiff::Truncate{c.length}};
        else
          return {TimelineDiff::Reset{entries_of(c.values, own_user_id)}};
      },
      change);
}

boost::asio::awaitable<void> watch_timeline_task(std::shared_ptr<RoomTimeline> timeline,
                                                 rpc::Listener listener) {
  if (!timeline->items()) {
    // An expiry at the largest time point keeps the task suspended until its wait is cancelled, so
    // a timeline without items looks like an open but silent stream.
    boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                    boost::asio::steady_timer::time_point::max());
    co_await never.async_wait(boost::asio::use_awaitable);
    co_return;
  }
  // The snapshot and the changes after it come from one subscription: its first batch is a
  // reset to the items as they stood.
  auto items = timeline->items()->items().subscribe();
  // The reference stays valid across the waits because the coroutine's own `timeline` parameter
  // keeps the object alive.
  const auto& own_user_id = timeline->own_user_id();
  // The first batch (the reset) is a step of a room's opening in the start-up trace.
  bool first = true;
  for (;;) {
    // as_tuple delivers an error as a value instead of throwing it, so a failed wait and an empty
    // batch both end the task quietly.
    auto [failed, batch] = co_await items.next(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (failed || !batch)
      co_return;
    std::vector<TimelineDiff> diffs;
    diffs.reserve(batch->size());
    for (const auto& change : *batch)
      diffs.push_back(timeline_diff(change, own_user_id));
    rpc::emit_event(listener, diffs);
    // The exchange makes the trace step run once, after the first batch has been emitted.
    if (std::exchange(first, false))
      client::startup_step("core room-open-first-batch");
  }
}

}  // namespace halvorsine::timeline
