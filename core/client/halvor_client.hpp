#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/session.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/rpc_object.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// The client of one account, as the page holds it by handle.
//
// So far it knows only what its properties show: the signed-in user and the current session.
// The client module gives it its state (store, sync, rooms); it will then also override
// `stops_on_reset` and `stop_after_reset`, so that a page reload that drops the client stops
// its sync in the background.
class HalvorClient : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "HalvorClient";

  HalvorClient(std::optional<std::string> user_id, std::optional<records::Session> session);

  std::string_view rpc_class() const override { return kRpcClass; }
  records::JsonValue props() const override;

  // The signed-in user, if any.
  std::optional<std::string> own_user_id() const;
  // The current session; it changes when the tokens are renewed. `notSignedIn` without one.
  Expected<records::Session, rpc::CoreError> session() const;

 private:
  const std::optional<std::string> user_id_;
  mutable std::mutex session_mutex_;
  std::optional<records::Session> session_;
};

}  // namespace halvorsine::client
