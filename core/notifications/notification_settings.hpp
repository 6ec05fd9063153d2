#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::notifications {

// The push-rule kinds in the order a rule set is evaluated; "postcontent" is the kind of the
// thread-subscription proposal (MSC4306).
inline constexpr const char* kRuleKinds[] = {"override", "content", "postcontent",
                                             "room",     "sender",  "underride"};

// The account's push rules as the core reads and changes them: the `global` rule set of
// `m.push_rules`. Read from the local store, which sync and every refresh keep current; the
// standard's server-default rules for the user when the store holds none, and an empty set
// when it cannot be read or is closed. It does not keep the store open: signing out closes it.
class NotificationSettings {
 public:
  NotificationSettings(std::weak_ptr<sdk::rooms::RoomStore> store, std::string own_user_id)
      : store_(std::move(store)), own_user_id_(std::move(own_user_id)) {}

  // A copy of the rule set (blocking: call it on the blocking pool).
  nlohmann::json rules() const;
  const std::string& own_user_id() const { return own_user_id_; }

 private:
  std::weak_ptr<sdk::rooms::RoomStore> store_;
  std::string own_user_id_;
};

// The client's handle, built and kept on first use; `notSignedIn` or `sdk` for a client
// without a signed-in user or a store.
Expected<std::shared_ptr<NotificationSettings>, rpc::CoreError> notification_settings(
    client::ClientState& state);

// A copy of the client's rule set through its handle, read on the blocking pool.
boost::asio::awaitable<Expected<nlohmann::json, rpc::CoreError>> read_rules(
    std::shared_ptr<client::ClientState> state);

// Reads the whole rule set from the homeserver, stores it as the account's `m.push_rules` and
// puts a fresh handle in the slot. Every push-rule writer runs it after its change.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> refresh_notification_settings(
    std::shared_ptr<client::ClientState> state);

// The rule set as `HalvorClient.pushRules` answers it: the kinds "content", "postcontent",
// "override", "room", "sender", "underride" in this order, each only when it holds rules.
nlohmann::json push_rules_document(const nlohmann::json& rules);

}  // namespace halvorsine::notifications
