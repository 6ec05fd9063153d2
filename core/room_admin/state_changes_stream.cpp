/*
 * Subscribes to the store's changes, discards the first value and then emits one notice per state
 * event of each later write. The stream ends when the subscription yields nothing more.
 */
#include "core/room_admin/state_changes_stream.hpp"

#include "core/room_admin/room_admin_log.hpp"
#include "core/room_list/room_services.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_admin {

std::vector<records::StateChange> state_changes_of(const sdk::rooms::StoreChanges& changes) {
  std::vector<records::StateChange> notices;
  notices.reserve(changes.state_events.size());
  for (const auto& event : changes.state_events)
    notices.push_back({event.room_id, event.type, event.state_key});
  return notices;
}

boost::asio::awaitable<void> state_changes_stream(std::weak_ptr<client::ClientState> weak,
                                                  rpc::Listener listener) {
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  // The locked state and store are released after subscribing, so this coroutine holds no strong
  // pointer to either while it waits.
  if (auto state = weak.lock()) {
    if (auto store = room_list::client_room_store(*state))
      changes.emplace((*store)->follow_every_change());
  }
  if (!changes) {
    room_admin_log().info("state change stream ends: the client has no open store");
    co_return;
  }
  // The first value is the write already stored when the watch began: not news.
  if (!co_await changes->next())
    co_return;
  for (;;) {
    auto next = co_await changes->next();
    if (!next)
      co_return;
    // A null value carries no write, so there is nothing to report.
    if (!*next)
      continue;
    for (const auto& notice : state_changes_of(**next))
      emit_event(listener, notice);
  }
}

}  // namespace halvorsine::room_admin
