/*
 * Declares the free functions behind room administration calls, with the client first and the rest
 * of the call as plain values. Changes with nothing to hand back return NullOutcome; reads, and
 * changes that produce a text, return an AdminAnswer holding either the value or a CoreError.
 * Strings, lists and records come in by value, so a coroutine with such a signature owns them
 * across its suspensions and the caller's copies may go away.
 */
#pragma once

// The bodies of the `HalvorClient` methods of room administration: settings, access rules,
// directory and encryption, addresses, power levels and upgrades, non-joined members and
// knocks, reports and bulk redaction, server capabilities, widgets.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/member.hpp"
#include "core/records/room_settings.hpp"
#include "core/records/server_capabilities.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/widget.hpp"
#include "core/rpc/client_of.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// A coroutine returning this type starts only once it is awaited or spawned, so calling it and
// dropping the answer runs none of its body. Failure arrives as the CoreError side of Expected,
// which callers must check before reading T.
template <class T>
using AdminAnswer = boost::asio::awaitable<Expected<T, CoreError>>;
using AdminClient = std::shared_ptr<HalvorClient>;
using AdminOptText = std::optional<std::string>;
using AdminTexts = std::vector<std::string>;

AdminAnswer<records::RoomSettings> rpc_client_room_settings(AdminClient client,
                                                            std::string room_id);
// Has the same signature as rpc_client_room_settings, so the compiler will not notice one used for
// the other. This one has to be awaited too.
AdminAnswer<records::RoomSettings> rpc_client_local_room_settings(AdminClient client,
                                                                  std::string room_id);

// The list is not optional: a caller with no spaces to name passes an empty vector.
NullOutcome rpc_client_set_join_rule(AdminClient client, std::string room_id, std::string rule,
                                     AdminTexts allow_spaces);
NullOutcome rpc_client_set_history_visibility(AdminClient client, std::string room_id,
                                              std::string visibility);
NullOutcome rpc_client_set_guest_access(AdminClient client, std::string room_id, bool allowed);
NullOutcome rpc_client_set_published(AdminClient client, std::string room_id, bool published);
NullOutcome rpc_client_enable_encryption(AdminClient client, std::string room_id);

NullOutcome rpc_client_set_room_avatar(AdminClient client, std::string room_id, Blob image,
                                       std::string mime_type);
NullOutcome rpc_client_remove_room_avatar(AdminClient client, std::string room_id);
NullOutcome rpc_client_add_room_alias(AdminClient client, std::string room_id, std::string alias);
// Takes no room_id, unlike rpc_client_add_room_alias: the alias alone says what to remove.
NullOutcome rpc_client_remove_room_alias(AdminClient client, std::string alias);
// A missing main alias is an empty optional, while missing alternatives are an empty vector, so
// either can be given without the other.
NullOutcome rpc_client_set_canonical_alias(AdminClient client, std::string room_id,
                                           AdminOptText alias, AdminTexts alt_aliases);

NullOutcome rpc_client_set_power_levels(AdminClient client, std::string room_id,
                                        records::SharedJson content);
// Takes one user and one number where the call above takes JSON content. The level is a double, so
// 50.5 fits the signature as well as 50 does.
NullOutcome rpc_client_set_power_level(AdminClient client, std::string room_id, std::string user_id,
                                       double level);
AdminAnswer<std::string> rpc_client_upgrade_room(AdminClient client, std::string room_id,
                                                 std::string new_version);

// The filter is free text to the compiler, so a misspelt value is not caught when building.
AdminAnswer<std::vector<records::MemberEntry>> rpc_client_members_in_state(AdminClient client,
                                                                           std::string room_id,
                                                                           std::string filter);
NullOutcome rpc_client_unban(AdminClient client, std::string room_id, std::string user_id,
                             AdminOptText reason);
NullOutcome rpc_client_accept_knock(AdminClient client, std::string room_id, std::string user_id);
NullOutcome rpc_client_reject_knock(AdminClient client, std::string room_id, std::string user_id,
                                    AdminOptText reason);
// Here via is a plain vector, while rpc_client_join takes an optional one, so naming none is
// written as an empty list and not as std::nullopt.
AdminAnswer<std::string> rpc_client_knock(AdminClient client, std::string target,
                                          AdminOptText reason, AdminTexts via);

NullOutcome rpc_client_report_event(AdminClient client, std::string room_id, std::string event_id,
                                    AdminOptText reason);
// The reason is required here, whereas rpc_client_report_event also accepts a call without one.
NullOutcome rpc_client_report_room(AdminClient client, std::string room_id, std::string reason);
// Yields the same list type that rpc_client_redact_events takes as event_ids, but wrapped in
// Expected, so the error side has to be checked before the list is passed on.
AdminAnswer<AdminTexts> rpc_client_recent_user_messages(AdminClient client, std::string room_id,
                                                        std::string user_id);
NullOutcome rpc_client_redact_events(AdminClient client, std::string room_id, AdminTexts event_ids,
                                     AdminOptText reason);

AdminAnswer<records::ServerCapabilities> rpc_client_server_capabilities(AdminClient client);
AdminAnswer<records::ServerFeatures> rpc_client_server_features(AdminClient client);

AdminAnswer<std::vector<records::Widget>> rpc_client_widgets(AdminClient client,
                                                             std::string room_id);
// The id may be left out here but is required by rpc_client_remove_widget. Name and url are both
// plain strings, so swapping them still compiles.
AdminAnswer<std::string> rpc_client_set_widget(AdminClient client, std::string room_id,
                                               AdminOptText id, std::string name, std::string url);
NullOutcome rpc_client_remove_widget(AdminClient client, std::string room_id, std::string id);
// Takes the whole widget record and not its id, so the caller needs one at hand, such as an entry
// from rpc_client_widgets.
AdminAnswer<std::string> rpc_client_widget_url(AdminClient client, std::string room_id,
                                               records::Widget widget, std::string theme,
                                               std::string language);

}  // namespace halvorsine::rpc
