#pragma once

// The account-wide notification preferences: default modes of direct and group chats, the
// mention rules and the keywords, all kept in the account's push rules.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/notifications/rule_changes.hpp"
#include "core/records/mention_rule.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/notification_prefs.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::notifications {

// The default mode of a room class: `all` when its default-mode underride rule exists, is
// enabled and notifies; `mentions` otherwise (never `mute`).
records::NotificationMode default_mode(const nlohmann::json& rules, bool encrypted,
                                       bool one_to_one);

// Whether a mention rule is on; for the user and room mention rules the older rules stand in
// when the rule set lacks them. A missing other rule is the rule-not-found text.
Expected<bool, std::string> mention_rule_enabled(const nlohmann::json& rules,
                                                 const std::string& rule_id);

// The patterns of the enabled keyword rules (content rules not set by the server), in order,
// each once.
std::vector<std::string> notification_keywords(const nlohmann::json& rules);

records::NotificationPrefs notification_prefs(const nlohmann::json& rules);

// The changes that give the room class's rule (the default-mode rule or the poll-start rule)
// the actions of `mode`, enabling it when it is off.
Expected<std::vector<RuleChange>, std::string> class_rule_changes(const nlohmann::json& rules,
                                                                  const std::string& rule_id,
                                                                  records::NotificationMode mode);

// The changes that switch a mention rule, with the older rules that mean the same.
Expected<std::vector<RuleChange>, std::string> mention_rule_changes(const nlohmann::json& rules,
                                                                    const std::string& rule_id,
                                                                    bool enabled);

// The rule id of a mention rule.
std::string mention_rule_id(records::MentionRule rule);

// The default-mode rule and the poll-start rule of a room class.
std::string default_mode_rule_id(bool encrypted, bool one_to_one);
std::string poll_start_rule_id(bool one_to_one);

using Done = Expected<Unit, rpc::CoreError>;

boost::asio::awaitable<Expected<records::NotificationPrefs, rpc::CoreError>>
read_notification_prefs(std::shared_ptr<client::ClientState> state);
boost::asio::awaitable<Done> set_default_notification_mode(
    std::shared_ptr<client::ClientState> state, bool is_direct, records::NotificationMode mode);
boost::asio::awaitable<Done> set_mention_rule(std::shared_ptr<client::ClientState> state,
                                              records::MentionRule rule, bool enabled);
// A blank keyword (nothing but white space) fails with `invalidId`.
boost::asio::awaitable<Done> add_notification_keyword(std::shared_ptr<client::ClientState> state,
                                                      std::string keyword);
boost::asio::awaitable<Done> remove_notification_keyword(std::shared_ptr<client::ClientState> state,
                                                         std::string keyword);

}  // namespace halvorsine::notifications
