/*
 * Declares the room calls that the client exposes, with the kind of return type showing how each
 * is used. NullOutcome stands for success without a value or an error, an awaitable Expected
 * carries a value or a CoreError, and a bare Expected is ready on return. The one void function
 * reports through a Listener. Arguments are taken by value, so the pending work can own them after
 * the caller has moved on.
 */
#pragma once

// The bodies of the `HalvorClient` methods that act on rooms: membership and invites, tags and
// flags, room details (one-shot and watched), members and moderation, directory searches.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/invite_info.hpp"
#include "core/records/member.hpp"
#include "core/records/public_rooms.hpp"
#include "core/records/room_details.hpp"
#include "core/records/room_tag.hpp"
#include "core/records/user_result.hpp"
#include "core/rpc/client_of.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The optional list allows three cases: no via at all, an empty list, and a list with entries. The
// first two are not merged on the way to the join.
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_join(
    std::shared_ptr<HalvorClient> client, std::string room_id_or_alias,
    std::optional<std::vector<std::string>> via);
NullOutcome rpc_client_leave(std::shared_ptr<HalvorClient> client, std::string room_id);
NullOutcome rpc_client_accept_invite(std::shared_ptr<HalvorClient> client, std::string room_id);
NullOutcome rpc_client_decline_invite(std::shared_ptr<HalvorClient> client, std::string room_id);
// Unlike the invite calls around it, this one yields a record, so its Expected has to be checked
// before use.
boost::asio::awaitable<Expected<records::InviteInfo, CoreError>> rpc_client_invite_info(
    std::shared_ptr<HalvorClient> client, std::string room_id);
NullOutcome rpc_client_invite(std::shared_ptr<HalvorClient> client, std::string room_id,
                              std::string user_id);

NullOutcome rpc_client_set_favourite(std::shared_ptr<HalvorClient> client, std::string room_id,
                                     bool favourite);
NullOutcome rpc_client_set_marked_unread(std::shared_ptr<HalvorClient> client, std::string room_id,
                                         bool unread);
// The only call here that returns its value without an awaitable; do not co_await it.
Expected<std::vector<records::RoomTag>, CoreError> rpc_client_room_tags(
    std::shared_ptr<HalvorClient> client, std::string room_id);
// The order is separate from the flag set by rpc_client_set_favourite: this call passes on only
// the number, or its absence.
NullOutcome rpc_client_set_favourite_order(std::shared_ptr<HalvorClient> client,
                                           std::string room_id, std::optional<double> order);

// Gives one snapshot per call and reports an unknown room as an error, while the watch below keeps
// its listener and has no return value to carry an error.
boost::asio::awaitable<Expected<records::RoomDetails, CoreError>> rpc_client_room_details(
    std::shared_ptr<HalvorClient> client, std::string room_id);
// Starts the room's details stream for the listener; the room is looked up by the stream.
void rpc_client_watch_room_details(std::shared_ptr<HalvorClient> client, std::string room_id,
                                   Listener listener);

boost::asio::awaitable<Expected<std::vector<records::Member>, CoreError>> rpc_client_members(
    std::shared_ptr<HalvorClient> client, std::string room_id);
// Kick and ban share a signature, with three text arguments in the order room, user, reason.
// Swapping the two ids compiles, so check the order at the call site.
NullOutcome rpc_client_kick(std::shared_ptr<HalvorClient> client, std::string room_id,
                            std::string user_id, std::optional<std::string> reason);
NullOutcome rpc_client_ban(std::shared_ptr<HalvorClient> client, std::string room_id,
                           std::string user_id, std::optional<std::string> reason);
NullOutcome rpc_client_set_room_name(std::shared_ptr<HalvorClient> client, std::string room_id,
                                     std::string name);
NullOutcome rpc_client_set_room_topic(std::shared_ptr<HalvorClient> client, std::string room_id,
                                      std::string topic);

// Both server and limit may be left out independently, as each is its own optional. The user
// search below has no server argument.
boost::asio::awaitable<Expected<std::vector<records::PublicRoom>, CoreError>>
rpc_client_search_public_rooms(std::shared_ptr<HalvorClient> client, std::string query,
                               std::optional<std::string> server,
                               std::optional<std::uint32_t> limit);
boost::asio::awaitable<Expected<std::vector<records::UserResult>, CoreError>>
rpc_client_search_users(std::shared_ptr<HalvorClient> client, std::string query,
                        std::optional<std::uint32_t> limit);

}  // namespace halvorsine::rpc
