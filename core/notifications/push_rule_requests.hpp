#pragma once

// The client-server push-rule endpoints. Kinds and rule ids are percent-encoded as path
// segments, never joined into the path as text.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::notifications {

// GET /_matrix/client/v3/pushrules/: the answer carries the `global` rule set.
boost::asio::awaitable<Expected<nlohmann::json, sdk::Error>> fetch_push_rules(
    const sdk::api::ApiClient& api);

// PUT /_matrix/client/v3/pushrules/global/{kind}/{ruleId}: creates or replaces the rule with
// `body` (its `conditions` or `pattern`, and `actions`), at no given position.
boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule(const sdk::api::ApiClient& api,
                                                                 std::string kind,
                                                                 std::string rule_id,
                                                                 nlohmann::json body);

// DELETE /_matrix/client/v3/pushrules/global/{kind}/{ruleId}.
boost::asio::awaitable<Expected<Unit, sdk::Error>> delete_push_rule(const sdk::api::ApiClient& api,
                                                                    std::string kind,
                                                                    std::string rule_id);

// PUT …/{kind}/{ruleId}/enabled with `enabled`.
boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule_enabled(
    const sdk::api::ApiClient& api, std::string kind, std::string rule_id, bool enabled);

// PUT …/{kind}/{ruleId}/actions with `actions`.
boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule_actions(
    const sdk::api::ApiClient& api, std::string kind, std::string rule_id, nlohmann::json actions);

}  // namespace halvorsine::notifications
