/*
 * Turns a timeline kind into the setup of a Matrix timeline, builds it and wraps the result in a
 * RoomTimeline. The room lookup and the mapping of the kind to a focus come before the only wait,
 * so a bad room or event id returns its error without starting a build.
 */
#include "core/timeline/build_room_timeline.hpp"

#include "core/client/find_room.hpp"
#include "core/client/startup_trace.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/timeline_event_filter.hpp"
#include "core/timeline/timeline_ids.hpp"
#include "sdk/timeline/timeline.hpp"

namespace halvorsine::timeline {
namespace {

// shows_echoes is true for main and thread timelines and false for pinned and event ones; it
// decides whether the send queue's echoes are attached.
struct Focus {
  sdk::timeline::TimelineFocus focus;
  bool shows_echoes = false;
};

Expected<Focus, rpc::CoreError> focus_of(const records::TimelineKind& kind) {
  namespace focus = sdk::timeline::focus;
  if (std::holds_alternative<records::TimelineKind::Main>(kind.value))
    return Focus{focus::Live{true}, true};
  if (const auto* thread = std::get_if<records::TimelineKind::Thread>(&kind.value)) {
    auto root = parse_event_id(thread->root_event_id);
    if (!root)
      return unexpected(std::move(root.error()));
    return Focus{focus::Thread{root->as_string()}, true};
  }
  if (std::holds_alternative<records::TimelineKind::Pinned>(kind.value))
    return Focus{focus::PinnedEvents{}, false};
  // Event is taken as the remaining alternative. std::get throws for anything else, so a new kind
  // needs its own branch above.
  const auto& event = std::get<records::TimelineKind::Event>(kind.value);
  auto target = parse_event_id(event.event_id);
  if (!target)
    return unexpected(std::move(target.error()));
  return Focus{focus::Event{target->as_string(), 40}, false};
}

}  // namespace

boost::asio::awaitable<Expected<std::shared_ptr<RoomTimeline>, rpc::CoreError>> build_room_timeline(
    std::shared_ptr<client::ClientState> state, std::string room_id, records::TimelineKind kind) {
  auto room = client::find_room(*state->client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // Sync follows every room the account is in, so a main timeline needs no subscription.
  auto focus = focus_of(kind);
  if (!focus)
    co_return unexpected(std::move(focus.error()));
  sdk::timeline::TimelineSetup setup;
  setup.client = state->client;
  setup.room_id = room_id;
  setup.focus = std::move(focus->focus);
  setup.filter = timeline_event_filter;
  // With no send queue the echoes stay unset and the timeline is still built.
  if (focus->shows_echoes && state->send_queue)
    setup.echoes = state->send_queue->echoes(room_id);
  const bool main = std::holds_alternative<records::TimelineKind::Main>(kind.value);
  if (main)
    client::startup_step("core room-open-build");
  auto built = co_await sdk::timeline::Timeline::build(std::move(setup));
  // Traced before the result is checked, so a failed build records this step too.
  if (main)
    client::startup_step("core room-open-built");
  if (!built)
    co_return unexpected(rpc::core_error_from_timeline(built.error()));
  // Read while state is still held here; the return statement gives it to the RoomTimeline.
  auto own_user_id = client::own_user_id(*state);
  co_return std::make_shared<RoomTimeline>(std::move(state), std::move(room_id), std::move(kind),
                                           std::move(*built), std::move(own_user_id));
}

}  // namespace halvorsine::timeline
