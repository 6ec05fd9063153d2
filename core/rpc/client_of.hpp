#pragma once

// What the bodies of `HalvorClient` methods share: the account's Matrix client, and running an
// action that answers nothing with it.

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

using SdkClient = std::shared_ptr<sdk::client::Client>;
using NullOutcome = boost::asio::awaitable<Expected<NullResult, CoreError>>;

// The account's Matrix client; `sdk` for an object without an account.
inline Expected<SdkClient, CoreError> sdk_client_of(const HalvorClient& client) {
  auto state = client.state();
  if (!state)
    return unexpected(std::move(state.error()));
  return (*state)->client;
}

// Null for a done action, else its error.
inline Expected<NullResult, CoreError> null_unless_failed(Expected<Unit, CoreError> done) {
  if (!done)
    return unexpected(std::move(done.error()));
  return NullResult{};
}

// Runs an action that answers nothing with the account's Matrix client: null, or the first
// error. `action` takes the client and answers the action's awaitable; it is called once.
template <class Action>
NullOutcome null_after(std::shared_ptr<HalvorClient> client, Action action) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  auto done = co_await action(std::move(*sdk));
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

}  // namespace halvorsine::rpc
