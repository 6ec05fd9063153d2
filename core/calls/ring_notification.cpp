/*
 * Sends a call notification to a room and, once that has worked, notes it in the session state.
 * Whether the room is direct decides both the notification type and whether the state then waits
 * for an answer. A failed send returns before the state is touched, so earlier ring data stays as
 * it was.
 */
#include "core/calls/ring_notification.hpp"

#include <nlohmann/json.hpp>

#include "core/calls/membership_requests.hpp"
#include "core/room_admin/raw_room_events.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::calls {

// Without a store, or for a room the store does not know, the answer is false, so the room gets a
// notification and no ring.
bool is_direct_room(const sdk::client::Client& client, const std::string& room_id) {
  const auto store = client.room_store();
  if (!store)
    return false;
  const auto info = store->room(room_id);
  return info && !info->direct_targets.empty();
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_ring_notification(
    const CallSession& session, std::string membership_event_id) {
  // Read once before the send, so the type sent and the state recorded agree even if the room's
  // direct targets change meanwhile.
  const bool direct = is_direct_room(*session.client(), session.room_id());
  const auto now = unix_now_ms();
  const records::JsonValue content = {
      {"m.mentions", {{"user_ids", records::JsonValue::array()}, {"room", true}}},
      {"notification_type", direct ? "ring" : "notification"},
      {"sender_ts", now},
      {"lifetime", 30'000},
      {"m.call.intent", session.facts().intent},
      {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", membership_event_id}}}};
  auto sent = co_await room_admin::send_room_event(*session.client(), session.room_id(),
                                                   std::string(kRingNotificationType), content);
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  const auto ring_time = call_clock_now();
  session.with_state([&](CallSessionState& state) {
    state.ring_event_id = std::move(*sent);
    state.pending_ring = direct ? std::optional(ring_time) : std::nullopt;
    state.rang = direct;
  });
  co_return Unit{};
}

}  // namespace halvorsine::calls
