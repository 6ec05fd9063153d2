/*
 * Connects the notification calls of a live client to the notifications module. Each call first
 * asks the client for its state and returns that error if there is none, so no settings code runs
 * without a state. Calls that change a setting pack their arguments into a lambda for with_state,
 * which runs it and reduces success to null. Calls that read a value make the same check
 * themselves, since they have more than null to return.
 */
#include "core/rpc/notification_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/client/halvor_client.hpp"
#include "core/notifications/default_prefs.hpp"
#include "core/notifications/notification_settings.hpp"
#include "core/notifications/room_mode.hpp"
#include "core/notifications/rule_level.hpp"

namespace halvorsine::rpc {
namespace {

using boost::asio::awaitable;

// Runs a notification-settings operation with the client's state: null, or its error.
template <class Operation>
NullOutcome with_state(std::shared_ptr<HalvorClient> client, Operation operation) {
  // The client and the operation are parameters by value, so both stay in the coroutine frame
  // until the work is done. Taken by reference, they could be gone after the first suspension.
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The operation is called exactly once, which is what allows the lambdas below to move their
  // captured strings out.
  auto done = co_await operation(std::move(*state));
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

}  // namespace

awaitable<Expected<records::NotificationPrefs, CoreError>> rpc_client_notification_prefs(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await notifications::read_notification_prefs(std::move(*state));
}

// This function is not a coroutine: it builds the lambda and returns the awaitable of with_state.
// The client's state is therefore looked up when that is awaited, not when this is called.
NullOutcome rpc_client_set_default_notification_mode(std::shared_ptr<HalvorClient> client,
                                                     bool is_direct,
                                                     records::NotificationMode mode) {
  auto set = [is_direct, mode](std::shared_ptr<client::ClientState> state) {
    return notifications::set_default_notification_mode(std::move(state), is_direct, mode);
  };
  return with_state(std::move(client), std::move(set));
}

NullOutcome rpc_client_set_mention_rule(std::shared_ptr<HalvorClient> client,
                                        records::MentionRule rule, bool enabled) {
  auto set = [rule, enabled](std::shared_ptr<client::ClientState> state) {
    return notifications::set_mention_rule(std::move(state), rule, enabled);
  };
  return with_state(std::move(client), std::move(set));
}

NullOutcome rpc_client_add_notification_keyword(std::shared_ptr<HalvorClient> client,
                                                std::string keyword) {
  // The keyword is captured by value because this function has returned before the lambda runs.
  // Without mutable the captured string would be const, and the move below would copy it.
  auto add = [keyword = std::move(keyword)](std::shared_ptr<client::ClientState> state) mutable {
    return notifications::add_notification_keyword(std::move(state), std::move(keyword));
  };
  return with_state(std::move(client), std::move(add));
}

NullOutcome rpc_client_remove_notification_keyword(std::shared_ptr<HalvorClient> client,
                                                   std::string keyword) {
  auto remove = [keyword = std::move(keyword)](std::shared_ptr<client::ClientState> state) mutable {
    return notifications::remove_notification_keyword(std::move(state), std::move(keyword));
  };
  return with_state(std::move(client), std::move(remove));
}

// An empty optional is a successful answer without a mode, while a failed read is the error of the
// Expected.
awaitable<Expected<std::optional<records::NotificationMode>, CoreError>>
rpc_client_room_notification_mode(std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await notifications::read_room_notification_mode(std::move(*state),
                                                                std::move(room_id));
}

NullOutcome rpc_client_set_room_notification_mode(std::shared_ptr<HalvorClient> client,
                                                  std::string room_id,
                                                  std::optional<records::NotificationMode> mode) {
  // An empty mode is not replaced by a default here but reaches the notifications module as it
  // came.
  auto set = [room_id = std::move(room_id),
              mode](std::shared_ptr<client::ClientState> state) mutable {
    return notifications::set_room_notification_mode(std::move(state), std::move(room_id), mode);
  };
  return with_state(std::move(client), std::move(set));
}

awaitable<Expected<records::SharedJson, CoreError>> rpc_client_push_rules(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The rules stay in this frame after the await because the document is built from them
  // afterwards.
  const auto rules = co_await notifications::read_rules(std::move(*state));
  // The result is const, so its error is copied, not moved.
  if (!rules)
    co_return unexpected(rules.error());
  co_return records::SharedJson(notifications::push_rules_document(*rules));
}

NullOutcome rpc_client_set_push_rule_level(std::shared_ptr<HalvorClient> client, std::string kind,
                                           std::string rule_id, std::string level) {
  // The three strings are passed on as they came, with no check of their values at this level.
  auto set = [kind = std::move(kind), rule_id = std::move(rule_id),
              level = std::move(level)](std::shared_ptr<client::ClientState> state) mutable {
    return notifications::set_push_rule_level(std::move(state), std::move(kind), std::move(rule_id),
                                              std::move(level));
  };
  return with_state(std::move(client), std::move(set));
}

}  // namespace halvorsine::rpc
