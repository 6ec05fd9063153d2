#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/client_state.hpp"
#include "core/records/session.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/rpc_object.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// The client of one account, as the page holds it by handle: a `ClientState` shared with every
// task that works for the account.
// A page reload that drops the client stops its sync in the background and then lets go of the
// state; it signs nothing out and closes no store.
class HalvorClient : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "HalvorClient";

  explicit HalvorClient(std::shared_ptr<ClientState> state);
  // An object with fixed properties and no account behind it, for tests of the RPC runtime.
  HalvorClient(std::optional<std::string> user_id, std::optional<records::Session> session);

  std::string_view rpc_class() const override { return kRpcClass; }
  records::JsonValue props() const override;
  bool stops_on_reset() const override { return state_ != nullptr; }
  boost::asio::awaitable<void> stop_after_reset() override;

  // The account's state; `sdk` for an object without an account.
  Expected<std::shared_ptr<ClientState>, rpc::CoreError> state() const;

  // The account's state as streams hold it, so that they never keep a dropped client alive;
  // empty for an object without an account.
  std::weak_ptr<ClientState> weak_state() const { return state_; }

  // The signed-in user, if any.
  std::optional<std::string> own_user_id() const;
  // The current session; it changes when the tokens are renewed. `notSignedIn` without one.
  Expected<records::Session, rpc::CoreError> session() const;

 private:
  const std::shared_ptr<ClientState> state_;
  // The fixed properties of an object without an account.
  const std::optional<std::string> fixed_user_id_;
  const std::optional<records::Session> fixed_session_;
};

}  // namespace halvorsine::client
