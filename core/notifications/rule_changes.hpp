#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/rpc/core_error.hpp"
#include "sdk/api/api_client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::notifications {

// One change of a push-rule write, prepared against a copy of the rule set.
struct RuleChange {
  enum class Type { insert, remove, enable, actions };
  Type type = Type::insert;
  std::string kind;
  std::string rule_id;
  // insert: the rule's conditions or pattern and its actions; actions: the new action list.
  nlohmann::json body = nullptr;
  bool enabled = true;  // enable only
};

// Sends the changes one request at a time, in order. The first failure ends the write with
// `sdk` and the text of its kind of change ("Unable to add push rule", "Unable to remove push
// rule", "Unable to update push rule"); the changes sent before it stay on the homeserver.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_rule_changes(
    const sdk::api::ApiClient& api, std::vector<RuleChange> changes);

}  // namespace halvorsine::notifications
