#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/sync/sync_service.hpp"

namespace halvorsine::client {

// Starts the client's sync, building its service over the account's room store on the first
// start; later starts reuse it. A start while it runs changes nothing; while offline it tries
// again at once. Fails with `sdk` when the service cannot be built, leaving the slot empty.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> start_sync_service(const ClientState& state);

// Builds the client's service over its room store (reading the rooms it holds) without starting
// it, so that the first start does not wait for that. A failure is left for the start to meet.
boost::asio::awaitable<void> prepare_sync_service(const ClientState& state);

// Stops the client's sync, if it was ever started; the service stays for a later start.
void stop_sync_service(const ClientState& state);

// The client's sync service; `syncNotStarted` before the first start.
Expected<std::shared_ptr<sdk::sync::SyncService>, rpc::CoreError> running_sync_service(
    const ClientState& state);

bool sync_service_started(const ClientState& state);

}  // namespace halvorsine::client
