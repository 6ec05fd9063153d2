/*
 * Builds a client's sync service when first needed and starts, stops and looks it up through the
 * client's SyncServiceSlot. Preparing and starting both run build_once on a blocking thread and
 * may overlap; the later one takes the service that the earlier one stored. A start notes the
 * count of stops before it waits for a build, so that it cannot undo a stop that came meanwhile.
 */
#include "core/client/sync_service.hpp"

#include "core/client/heap_release.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/client_encryption.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::client {
namespace {

using SyncServicePtr = std::shared_ptr<sdk::sync::SyncService>;
using BuildOutcome = Expected<SyncServicePtr, rpc::CoreError>;

// Builds the client's service over the client's room store unless another start built it
// meanwhile. Blocking: it waits while another start holds the build lock.
BuildOutcome build_once(const ClientState& state) {
  SyncServiceSlot& slot = *state.sync_service;
  std::lock_guard building(slot.build_lock);
  // Looked up again under the build lock, since another build may have ended while this one waited
  // for it.
  if (auto service = slot.get())
    return service;
  auto user_id = state.client->user_id();
  if (!user_id)
    return unexpected(rpc::CoreError::not_signed_in());
  auto rooms = state.client->room_store();
  if (!rooms)
    return unexpected(rpc::CoreError::sdk("the client has no open store"));
  // The service shares the client's lifetime through its API: the client owns the API.
  std::shared_ptr<const sdk::api::ApiClient> api(state.client, &state.client->api());
  auto service = sdk::sync::SyncService::create(
      {state.client->executor(), sdk::client::blocking_pool().get_executor(), std::move(api), rooms,
       std::move(*user_id), sdk::sync::SyncSettings{}, sdk::crypto::after_sync_hook(state.client)});
  // This pointer names the account store but shares ownership of the room store that contains it.
  // The call comes before the service is put in the slot, so no start can run ahead of it.
  release_heap_after_first_sync(
      state.client->executor(), *service,
      std::shared_ptr<sdk::store::AccountStore>(rooms, &rooms->account_store()));
  slot.set(service);
  return service;
}

}  // namespace

boost::asio::awaitable<void> prepare_sync_service(const ClientState& state) {
  if (state.sync_service->get())
    co_return;
  // The state is captured by reference, so the caller must keep it alive until this coroutine
  // ends.
  auto build = [&state] { return build_once(state); };
  // The result can be dropped: a failed build leaves the slot empty, and the next start builds
  // again and reports the error.
  [[maybe_unused]] auto built = co_await sdk::client::run_blocking(build);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> start_sync_service(
    const ClientState& state) {
  SyncServiceSlot& slot = *state.sync_service;
  const auto stops_seen = slot.stops_asked();
  if (!slot.get()) {
    auto build = [&state] { return build_once(state); };
    auto built = co_await sdk::client::run_blocking(build);
    if (!built)
      co_return unexpected(std::move(built.error()));
  }
  // If the count was 0 above and a stop has raised it to 1, nothing is started, yet the caller
  // still gets success.
  slot.start_unless_stopped_since(stops_seen);
  co_return Unit{};
}

void stop_sync_service(const ClientState& state) {
  state.sync_service->stop();
}

Expected<std::shared_ptr<sdk::sync::SyncService>, rpc::CoreError> running_sync_service(
    const ClientState& state) {
  // This goes by whether a service is in the slot, so one that is stopped or only prepared is
  // returned too.
  auto service = state.sync_service->get();
  if (!service)
    return unexpected(rpc::CoreError::sync_not_started());
  return service;
}

bool sync_service_started(const ClientState& state) {
  return state.sync_service->get() != nullptr;
}

}  // namespace halvorsine::client
