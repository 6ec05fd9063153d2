/*
 * Bridges the RPC layer to the client module. Each body that takes a client asks it for its state
 * first and returns that error unchanged if there is none, so the module functions run only with a
 * state. Their errors also pass through as they are, and a success without a value becomes
 * `NullResult`. The coroutines take the shared pointer by value, which keeps the client object
 * alive while they are suspended.
 */
#include "core/rpc/client_bodies.hpp"

#include "core/client/cached_account_data.hpp"
#include "core/client/logout.hpp"
#include "core/client/restore.hpp"
#include "core/client/sniff_mime_type.hpp"
#include "core/client/sync_service.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_start_sync(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto started = co_await client::start_sync_service(**state);
  if (!started)
    co_return unexpected(std::move(started.error()));
  co_return NullResult{};
}

Expected<NullResult, CoreError> rpc_client_stop_sync(std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    return unexpected(std::move(state.error()));
  client::stop_sync_service(**state);
  return NullResult{};
}

boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_cached_account_data(std::shared_ptr<HalvorClient> client, std::string type) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Returned without unwrapping, since the module function already answers the optional or the
  // error that this body declares.
  co_return co_await client::cached_account_data((*state)->client, std::move(type));
}

Expected<NullResult, CoreError> rpc_client_adopt_session(std::shared_ptr<HalvorClient> client,
                                                         records::Session session) {
  auto state = client->state();
  if (!state)
    return unexpected(std::move(state.error()));
  client::adopt_session(**state, session);
  return NullResult{};
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_logout(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto done = co_await client::logout(**state);
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

// Looks at nothing but the bytes, so it needs no account and has no error to report.
std::optional<std::string> rpc_client_sniff_mime_type(Blob bytes) {
  return client::sniff_mime_type(bytes);
}

}  // namespace halvorsine::rpc
