/*
 * Turns the sync, room list and session updates of a client into records handed to a callback.
 * Each stream locks its weak reference only briefly and then waits on a subscription alone, so
 * that a waiting stream does not keep the client alive. The two streams over the sync service need
 * it in its slot when they begin; they do not wait for a later build. room_list_synced is the rule
 * by which load_state_stream decides that it is done.
 */
#include "core/client/sync_streams.hpp"

#include <spdlog/spdlog.h>

#include "core/client/sync_service.hpp"
#include "core/rpc/log.hpp"
#include "sdk/client/blocking_work.hpp"

namespace halvorsine::client {
namespace {

using sdk::sync::RoomListLoadPhase;

records::SyncState sync_state_record(sdk::sync::SyncState state) {
  switch (state) {
    case sdk::sync::SyncState::idle:
      return records::SyncState::kIdle;
    case sdk::sync::SyncState::running:
      return records::SyncState::kRunning;
    case sdk::sync::SyncState::offline:
      return records::SyncState::kOffline;
    case sdk::sync::SyncState::error:
      return records::SyncState::kError;
    case sdk::sync::SyncState::terminated:
      // Leaves the switch for the return below, which also covers a value outside the enumeration.
      break;
  }
  return records::SyncState::kTerminated;
}

// The service of a client still alive, or none (logged) before any start.
std::shared_ptr<sdk::sync::SyncService> service_for_stream(const std::weak_ptr<ClientState>& weak,
                                                           std::string_view stream) {
  auto state = weak.lock();
  if (!state)
    return nullptr;
  auto service = running_sync_service(*state);
  if (!service) {
    rpc::rpc_log().info("{} stream ends: {}", stream, service.error().display_text());
    return nullptr;
  }
  return std::move(*service);
}

// Whether a restored client's store already holds what an earlier sync brought (the push rules
// come with every first sync), so that the page may show its cached rooms.
boost::asio::awaitable<bool> holds_cached_sync(const std::weak_ptr<ClientState>& weak,
                                               std::shared_ptr<sdk::rooms::RoomStore> rooms) {
  auto state = weak.lock();
  if (!state || !state->restored || !rooms)
    co_return false;
  // The client is let go before the wait; the read needs only the room store.
  state.reset();
  auto read = [&rooms] { return rooms->account_data("m.push_rules"); };
  auto rules = co_await sdk::client::run_blocking(read);
  // A failed read counts like missing rules: the answer is false, and the page is told that it is
  // loading.
  co_return rules && rules->has_value();
}

}  // namespace

bool room_list_synced(sdk::sync::RoomListLoadState state) {
  const auto loaded = [](RoomListLoadPhase phase) {
    return phase == RoomListLoadPhase::recovering || phase == RoomListLoadPhase::running;
  };
  // Setting up means that the first response has not been stored yet: nothing is loaded.
  switch (state.phase) {
    case RoomListLoadPhase::recovering:
    case RoomListLoadPhase::running:
      return true;
    case RoomListLoadPhase::error:
    case RoomListLoadPhase::terminated:
      // A list that failed or ended is judged by the phase it came from: an error after running
      // still has its rooms, an error after setting up has none.
      return loaded(state.from);
    case RoomListLoadPhase::initial:
    case RoomListLoadPhase::setting_up:
      break;
  }
  return false;
}

boost::asio::awaitable<void> sync_state_stream(std::weak_ptr<ClientState> state,
                                               std::function<void(records::SyncState)> send) {
  auto service = service_for_stream(state, "sync state");
  if (!service)
    co_return;
  auto states = service->state().subscribe();
  // Released once subscribed: holding the service here would keep it alive, and the stream waits
  // for it to go away.
  service.reset();
  while (auto next = co_await states.next())
    send(sync_state_record(*next));
}

boost::asio::awaitable<void> load_state_stream(std::weak_ptr<ClientState> state,
                                               std::function<void(records::LoadState)> send) {
  auto service = service_for_stream(state, "load state");
  if (!service)
    co_return;
  auto states = service->room_list_load_state().subscribe();
  // Taken while the service is still held, for the cache check further down.
  auto rooms = service->room_store();
  service.reset();
  auto current = co_await states.next();
  if (!current)
    co_return;
  if (!room_list_synced(*current)) {
    // The store is moved into the check, so that the stream does not hold it during the long wait
    // that follows.
    const bool cached = co_await holds_cached_sync(state, std::move(rooms));
    send(cached ? records::LoadState::kCached : records::LoadState::kLoading);
    // The state in hand is known not to be loaded, so the loop fetches the next one before
    // testing. Phases in between send nothing.
    do {
      current = co_await states.next();
      if (!current)
        co_return;
    } while (!room_list_synced(*current));
  }
  send(records::LoadState::kSynced);
}

boost::asio::awaitable<void> session_stream(std::weak_ptr<ClientState> state,
                                            std::function<void(records::SessionEvent)> send) {
  // An optional lets the receiver be made while the client is locked and outlive that lock, which
  // ends with the if statement.
  std::optional<sdk::auth::SessionChangeReceiver> changes;
  if (auto live = state.lock())
    changes.emplace(live->client->session_changes());
  if (!changes)
    co_return;
  while (auto received = co_await changes->next()) {
    const auto* change = std::get_if<sdk::auth::SessionChange>(&*received);
    if (!change)
      continue;  // fell behind: the missed items are gone, the next one held follows
    if (change->kind == sdk::auth::SessionChange::Kind::unknown_token) {
      send({records::SessionEvent::Invalid{change->soft_logout}});
      // A refused token does not end the stream; a later renewal is still reported.
      continue;
    }
    auto live = state.lock();
    if (!live)
      co_return;
    // The session is read from the client at this point, not from the change. Without one, nothing
    // is sent.
    auto session = session_of(*live);
    live.reset();
    if (session)
      send({records::SessionEvent::Refreshed{std::move(*session)}});
  }
}

}  // namespace halvorsine::client
