/*
 * Takes outgoing events of a timeline to the account's send queue. The three entry points differ
 * in what they do to the content first: one may place it in the timeline's thread, one turns it
 * into a reply to an event it loads, and one passes the text through. All end in enqueue, which
 * finds the queue, waits for its answer and converts its errors.
 */
#include "core/sending/timeline_send.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/sending/relations.hpp"
#include "core/timeline/room_timeline.hpp"
#include "sdk/send_queue/related_events.hpp"

namespace halvorsine::sending {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

Expected<std::shared_ptr<sdk::send_queue::SendQueue>, rpc::CoreError> queue_of(
    const timeline::RoomTimeline& timeline) {
  const auto& state = timeline.state();
  if (!state)
    return unexpected(rpc::CoreError::sdk("this timeline has no room"));
  if (!state->send_queue)
    return unexpected(rpc::CoreError::sdk("this account has no store to queue messages in"));
  // Returned as a shared pointer, so the caller's copy keeps the queue alive while it waits on it.
  return state->send_queue;
}

awaitable<Expected<Unit, rpc::CoreError>> enqueue(const timeline::RoomTimeline& timeline,
                                                  std::string event_type, std::string content,
                                                  bool timeline_error) {
  auto queue = queue_of(timeline);
  if (!queue)
    co_return unexpected(std::move(queue.error()));
  auto queued =
      co_await (*queue)->enqueue(timeline.room_id(), std::move(event_type), std::move(content));
  if (!queued) {
    // Selects the form of the error: the timeline conversion for composed content, the queue's own
    // message for raw sends.
    if (timeline_error)
      co_return unexpected(rpc::core_error_from_timeline(queued.error()));
    co_return unexpected(rpc::CoreError::sdk(queued.error().message()));
  }
  co_return Unit{};
}

}  // namespace

awaitable<Expected<Unit, rpc::CoreError>> send_on_timeline(const timeline::RoomTimeline& timeline,
                                                           std::string event_type, json content) {
  // An existing relation is left alone, since placing the content would overwrite it.
  if (const auto root = timeline.thread_root(); root && !has_relation(content)) {
    if (event_type == "m.sticker") {
      content["m.relates_to"] = {{"rel_type", "m.thread"}, {"event_id", *root}};
    } else {
      // The fallback reply has to name an event, so the thread's latest is looked up before
      // queueing; stickers skip this lookup.
      const auto latest = co_await sdk::send_queue::latest_thread_event(
          timeline.state()->client->api(), timeline.room_id(), *root);
      place_in_thread(content, *root, latest);
    }
  }
  co_return co_await enqueue(timeline, std::move(event_type), content.dump(), true);
}

awaitable<Expected<Unit, rpc::CoreError>> send_reply_on_timeline(
    const timeline::RoomTimeline& timeline, json content, std::string replied_event_id) {
  // Checked here although enqueue checks again, because the client behind the state is needed
  // first, to load the event.
  if (!timeline.state())
    co_return unexpected(rpc::CoreError::sdk("this timeline has no room"));
  auto replied = co_await sdk::send_queue::fetch_room_event(timeline.state()->client->api(),
                                                            timeline.room_id(), replied_event_id);
  if (!replied) {
    co_return unexpected(rpc::CoreError::sdk("the replied-to event could not be loaded: " +
                                             replied.error().message()));
  }
  // make_reply edits content in place, so the dump below carries the relation and any mention.
  auto reply = make_reply(content, *replied, timeline.own_user_id(), timeline.thread_root());
  if (!reply)
    co_return unexpected(rpc::CoreError::sdk(std::move(reply.error())));
  co_return co_await enqueue(timeline, "m.room.message", content.dump(), true);
}

awaitable<Expected<Unit, rpc::CoreError>> send_raw_on_timeline(
    const timeline::RoomTimeline& timeline, std::string event_type, std::string content) {
  co_return co_await enqueue(timeline, std::move(event_type), std::move(content), false);
}

}  // namespace halvorsine::sending
