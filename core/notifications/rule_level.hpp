#pragma once

// One push rule put at a level: "off", "silent" (any other text), "loud" or "highlight".

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::notifications {

// The new actions of a rule at `level`, from its current actions (null for a rule the set does
// not hold). `default_highlights`: the server-default rule of that kind and id highlights.
nlohmann::json actions_at_level(const nlohmann::json* current_actions, const std::string& level,
                                bool default_highlights);

// Whether the standard's server-default rule of that kind and id highlights, for `user_id`.
bool default_rule_highlights(const std::optional<std::string>& user_id, const std::string& kind,
                             const std::string& rule_id);

// Enables the rule when it is off, writes its actions for `level`, then refreshes.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_push_rule_level(
    std::shared_ptr<client::ClientState> state, std::string kind, std::string rule_id,
    std::string level);

}  // namespace halvorsine::notifications
