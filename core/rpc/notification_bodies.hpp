/*
 * Declares calls that all work on a client the page already holds. The shared pointer keeps that
 * client alive while a call is suspended, and a client that cannot give its state makes the call
 * fail with that error before any setting is read or changed. Setters answer null on success,
 * readers a value.
 */
#pragma once

// The bodies of the notification-settings methods of `HalvorClient`: preferences, keywords,
// per-room modes, push-rule levels and the rule set.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/mention_rule.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/notification_prefs.hpp"
#include "core/records/shared_json.hpp"
#include "core/rpc/client_of.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::NotificationPrefs, CoreError>>
rpc_client_notification_prefs(std::shared_ptr<HalvorClient> client);
// The mode is set for one kind of room at a time, chosen by is_direct, so covering both kinds
// takes two calls.
NullOutcome rpc_client_set_default_notification_mode(std::shared_ptr<HalvorClient> client,
                                                     bool is_direct,
                                                     records::NotificationMode mode);
NullOutcome rpc_client_set_mention_rule(std::shared_ptr<HalvorClient> client,
                                        records::MentionRule rule, bool enabled);
NullOutcome rpc_client_add_notification_keyword(std::shared_ptr<HalvorClient> client,
                                                std::string keyword);
NullOutcome rpc_client_remove_notification_keyword(std::shared_ptr<HalvorClient> client,
                                                   std::string keyword);
// Check the Expected for failure before looking at the optional, which may be empty on success.
boost::asio::awaitable<Expected<std::optional<records::NotificationMode>, CoreError>>
rpc_client_room_notification_mode(std::shared_ptr<HalvorClient> client, std::string room_id);
// The mode may be empty, matching the empty answer that reading a room's mode can give.
NullOutcome rpc_client_set_room_notification_mode(std::shared_ptr<HalvorClient> client,
                                                  std::string room_id,
                                                  std::optional<records::NotificationMode> mode);
boost::asio::awaitable<Expected<records::SharedJson, CoreError>> rpc_client_push_rules(
    std::shared_ptr<HalvorClient> client);
NullOutcome rpc_client_set_push_rule_level(std::shared_ptr<HalvorClient> client, std::string kind,
                                           std::string rule_id, std::string level);

}  // namespace halvorsine::rpc
