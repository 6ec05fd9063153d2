/*
 * Sends prepared changes as push-rule requests, waiting for each answer before the next request
 * starts. The order of the vector is therefore the order the homeserver sees, which callers rely
 * on when they put a new rule before deleting old ones.
 */
#include "core/notifications/rule_changes.hpp"

#include "core/notifications/notifications_log.hpp"
#include "core/notifications/push_rule_requests.hpp"

namespace halvorsine::notifications {

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_rule_changes(
    const sdk::api::ApiClient& api, std::vector<RuleChange> changes) {
  for (auto& change : changes) {
    Expected<Unit, sdk::Error> sent = Unit{};
    // This text serves both enable and actions changes; the other two cases replace it.
    const char* failure = "Unable to update push rule";
    switch (change.type) {
      case RuleChange::Type::insert:
        failure = "Unable to add push rule";
        // Only the body is moved out, because the warning below still needs the kind and the rule
        // id.
        sent = co_await put_push_rule(api, change.kind, change.rule_id, std::move(change.body));
        break;
      case RuleChange::Type::remove:
        failure = "Unable to remove push rule";
        sent = co_await delete_push_rule(api, change.kind, change.rule_id);
        break;
      case RuleChange::Type::enable:
        sent = co_await put_push_rule_enabled(api, change.kind, change.rule_id, change.enabled);
        break;
      case RuleChange::Type::actions:
        sent = co_await put_push_rule_actions(api, change.kind, change.rule_id,
                                              std::move(change.body));
        break;
    }
    if (!sent) {
      notifications_log().warn("push rule {} of kind {}: {}", change.rule_id, change.kind,
                               sent.error().message());
      // The caller gets the fixed text; the underlying error goes to the log alone.
      co_return unexpected(rpc::CoreError::sdk(failure));
    }
  }
  co_return Unit{};
}

}  // namespace halvorsine::notifications
