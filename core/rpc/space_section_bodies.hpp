/*
 * Declares awaitable calls that take the client first and then ids and values as plain strings,
 * optionals or JSON. Reads, and the creation of a section, answer data in an Expected; the other
 * edits answer NullOutcome. Space, room and section ids share the type std::string, so the
 * argument order is the only guard against mixing them up.
 */
#pragma once

// The bodies of the `HalvorClient` methods of spaces (hierarchy, graph, membership edits),
// custom room-list sections and per-room account data.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/shared_json.hpp"
#include "core/records/space_graph.hpp"
#include "core/records/space_hierarchy.hpp"
#include "core/rpc/client_of.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The list is the children part of what rpc_client_space_hierarchy answers; call that one when the
// rest of the record is needed too.
boost::asio::awaitable<Expected<std::vector<records::SpaceChild>, CoreError>>
rpc_client_space_children(std::shared_ptr<HalvorClient> client, std::string space_id);
boost::asio::awaitable<Expected<records::SpaceHierarchy, CoreError>> rpc_client_space_hierarchy(
    std::shared_ptr<HalvorClient> client, std::string space_id);
// An empty list is a success, and is also the answer when the client has no room store.
boost::asio::awaitable<Expected<std::vector<records::SpaceNode>, CoreError>> rpc_client_space_graph(
    std::shared_ptr<HalvorClient> client);
NullOutcome rpc_client_add_to_space(std::shared_ptr<HalvorClient> client, std::string space_id,
                                    std::string room_id, bool suggested);
NullOutcome rpc_client_remove_from_space(std::shared_ptr<HalvorClient> client, std::string space_id,
                                         std::string room_id);
// For suggested, nullopt differs from false, and clear_order is a flag separate from order, so an
// absent order does not by itself ask for clearing.
NullOutcome rpc_client_update_space_child(std::shared_ptr<HalvorClient> client,
                                          std::string space_id, std::string room_id,
                                          std::optional<bool> suggested,
                                          std::optional<std::string> order, bool clear_order);

// The only section call here that answers a value, a string, on success.
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_create_room_section(
    std::shared_ptr<HalvorClient> client, std::string name, std::string space_id);
NullOutcome rpc_client_rename_room_section(std::shared_ptr<HalvorClient> client,
                                           std::string section_id, std::string name);
NullOutcome rpc_client_set_room_section_order(std::shared_ptr<HalvorClient> client,
                                              std::vector<std::string> section_ids);
NullOutcome rpc_client_delete_room_section(std::shared_ptr<HalvorClient> client,
                                           std::string section_id);
NullOutcome rpc_client_set_room_section(std::shared_ptr<HalvorClient> client, std::string room_id,
                                        std::optional<std::string> tag);

// A successful answer may hold nullopt, so callers need to check both the Expected and the
// optional inside it.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_room_account_data(std::shared_ptr<HalvorClient> client, std::string room_id,
                             std::string type);
NullOutcome rpc_client_set_room_account_data(std::shared_ptr<HalvorClient> client,
                                             std::string room_id, std::string type,
                                             records::SharedJson content);

}  // namespace halvorsine::rpc
