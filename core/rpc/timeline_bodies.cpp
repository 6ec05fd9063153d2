/*
 * Opens room timelines and pages through them for the client. A timeline is built from the
 * client's state, and later calls take the resulting RoomTimeline and fetch the SDK timeline
 * inside it through items_of before awaiting any work. Errors come from two sources: those already
 * of type CoreError are moved on as they are, while errors of the SDK timeline first pass through
 * core_error_from_timeline.
 */
#include "core/rpc/timeline_bodies.hpp"

#include "core/rpc/error_conversion.hpp"
#include "core/timeline/build_room_timeline.hpp"
#include "core/timeline/timeline_ids.hpp"
#include "core/timeline/watch_timeline.hpp"
#include "sdk/timeline/timeline.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::rpc {
namespace {

using boost::asio::awaitable;

// The Matrix layer's timeline of an object, or the error for an object without a room.
Expected<std::shared_ptr<sdk::timeline::Timeline>, CoreError> items_of(const RoomTimeline& t) {
  // items() can be null, so each caller has to test the result before dereferencing it.
  if (!t.items())
    return unexpected(CoreError::sdk("this RoomTimeline has no room"));
  return t.items();
}

}  // namespace

TimelineOutcome rpc_client_timeline_of(std::shared_ptr<HalvorClient> client, std::string room_id,
                                       records::TimelineKind kind) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await timeline::build_room_timeline(std::move(*state), std::move(room_id),
                                                   std::move(kind));
}

TimelineOutcome rpc_client_timeline(std::shared_ptr<HalvorClient> client, std::string room_id) {
  // Same path as rpc_client_timeline_of, with the kind fixed to Main.
  co_return co_await rpc_client_timeline_of(std::move(client), std::move(room_id),
                                            records::TimelineKind{records::TimelineKind::Main{}});
}

void rpc_room_timeline_watch(std::shared_ptr<RoomTimeline> timeline, Listener listener) {
  // The task takes over the timeline pointer, which keeps the object alive while it is watched.
  auto task = timeline::watch_timeline_task(std::move(timeline), listener);
  spawn_listener_task(listener, std::move(task));
}

awaitable<Expected<bool, CoreError>> rpc_room_timeline_paginate_back(
    std::shared_ptr<RoomTimeline> timeline, std::uint16_t count) {
  // This local holds a shared pointer to the SDK timeline, so it stays alive while the pagination
  // below is suspended.
  auto items = items_of(*timeline);
  if (!items)
    co_return unexpected(std::move(items.error()));
  auto reached = co_await (*items)->paginate_back(count);
  // Tests the Expected, not the bool inside it: a result holding false skips this branch and is
  // returned below as a successful false.
  if (!reached)
    co_return unexpected(core_error_from_timeline(reached.error()));
  co_return *reached;
}

awaitable<Expected<bool, CoreError>> rpc_room_timeline_paginate_forward(
    std::shared_ptr<RoomTimeline> timeline, std::uint16_t count) {
  auto items = items_of(*timeline);
  if (!items)
    co_return unexpected(std::move(items.error()));
  // Differs from paginating back only in this call; checks and error handling should stay alike in
  // both.
  auto reached = co_await (*items)->paginate_forward(count);
  if (!reached)
    co_return unexpected(core_error_from_timeline(reached.error()));
  co_return *reached;
}

awaitable<Expected<NullResult, CoreError>> rpc_room_timeline_load_reply_details(
    std::shared_ptr<RoomTimeline> timeline, std::string event_id) {
  // Parsed before the timeline is looked at, so a malformed id is reported as such even when the
  // object has no room.
  auto id = timeline::parse_event_id(event_id);
  if (!id)
    co_return unexpected(std::move(id.error()));
  auto items = items_of(*timeline);
  if (!items)
    co_return unexpected(std::move(items.error()));
  auto fetched = co_await (*items)->fetch_reply_details(id->as_string());
  if (!fetched)
    co_return unexpected(core_error_from_timeline(fetched.error()));
  // The fetched details are not part of the answer; null only says that the fetch succeeded.
  co_return NullResult{};
}

}  // namespace halvorsine::rpc
