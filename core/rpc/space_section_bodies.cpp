/*
 * Connects client calls to the space, section and account data modules. Calls that answer data are
 * coroutines: they obtain the SDK client or the account state, return early with its error if that
 * fails, and otherwise await the module's function. Edits that answer only null are plain
 * functions: they pack their arguments into a callable taking an SdkClient and hand it, with the
 * client, to null_after. No arguments are validated here, so ids, names and JSON reach the modules
 * as they came.
 */
#include "core/rpc/space_section_bodies.hpp"

#include "core/room_admin/room_account_data.hpp"
#include "core/room_list/room_services.hpp"
#include "core/sections/section_edits.hpp"
#include "core/spaces/space_edits.hpp"
#include "core/spaces/space_graph.hpp"
#include "core/spaces/space_hierarchy.hpp"
#include "sdk/client/blocking_work.hpp"

namespace halvorsine::rpc {

using boost::asio::awaitable;

// Runs the full hierarchy call and keeps only its children, so it costs as much as
// rpc_client_space_hierarchy and fails with the same errors.
awaitable<Expected<std::vector<records::SpaceChild>, CoreError>> rpc_client_space_children(
    std::shared_ptr<HalvorClient> client, std::string space_id) {
  auto hierarchy = co_await rpc_client_space_hierarchy(std::move(client), std::move(space_id));
  if (!hierarchy)
    co_return unexpected(std::move(hierarchy.error()));
  // The explicit move matters: children is a member of a local, not a local itself, so without it
  // the vector would be copied.
  co_return std::move(hierarchy->children);
}

awaitable<Expected<records::SpaceHierarchy, CoreError>> rpc_client_space_hierarchy(
    std::shared_ptr<HalvorClient> client, std::string space_id) {
  // An Expected: on failure its error is moved out as this call's own answer, and the hierarchy is
  // not loaded.
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await spaces::load_space_children(std::move(*sdk), std::move(space_id));
}

// Read from the store alone; an account without one has no joined rooms to show.
awaitable<Expected<std::vector<records::SpaceNode>, CoreError>> rpc_client_space_graph(
    std::shared_ptr<HalvorClient> client) {
  // Missing state is an error, unlike a missing store below, which is a success with an empty
  // list. The local also keeps what the Expected holds in the coroutine frame until the read is
  // over.
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto store = room_list::client_room_store(**state);
  if (!store)
    co_return std::vector<records::SpaceNode>{};
  // Captures store by reference, which relies on this frame staying suspended, with store alive,
  // until the awaited read has finished. Running the callable after the coroutine ends would leave
  // the reference dangling.
  auto read = [&store] { return spaces::space_graph(**store); };
  // The graph is computed inside run_blocking and not directly in the coroutine, because reading
  // the store is blocking work.
  co_return co_await sdk::client::run_blocking(read);
}

// Not a coroutine: it returns null_after's awaitable, and its parameters are gone once it returns.
// That is why the callable owns the strings by moved capture; reference captures would dangle.
NullOutcome rpc_client_add_to_space(std::shared_ptr<HalvorClient> client, std::string space_id,
                                    std::string room_id, bool suggested) {
  // mutable lets the captured strings be moved out when the callable runs; in a const call
  // operator std::move would only copy them. It also makes the callable good for one run, since a
  // second would pass on moved-from strings.
  auto add = [space_id = std::move(space_id), room_id = std::move(room_id),
              suggested](SdkClient sdk) mutable {
    return spaces::add_to_space(std::move(sdk), std::move(space_id), std::move(room_id), suggested);
  };
  return null_after(std::move(client), std::move(add));
}

NullOutcome rpc_client_remove_from_space(std::shared_ptr<HalvorClient> client, std::string space_id,
                                         std::string room_id) {
  auto remove = [space_id = std::move(space_id),
                 room_id = std::move(room_id)](SdkClient sdk) mutable {
    return spaces::remove_from_space(std::move(sdk), std::move(space_id), std::move(room_id));
  };
  return null_after(std::move(client), std::move(remove));
}

NullOutcome rpc_client_update_space_child(std::shared_ptr<HalvorClient> client,
                                          std::string space_id, std::string room_id,
                                          std::optional<bool> suggested,
                                          std::optional<std::string> order, bool clear_order) {
  // suggested, order and clear_order are forwarded as given, with no check that they agree. For
  // example, order "a" together with clear_order true reaches update_space_child unchanged, so how
  // such a pair is resolved is decided there.
  auto update = [space_id = std::move(space_id), room_id = std::move(room_id), suggested,
                 order = std::move(order), clear_order](SdkClient sdk) mutable {
    return spaces::update_space_child(std::move(sdk), std::move(space_id), std::move(room_id),
                                      suggested, std::move(order), clear_order);
  };
  return null_after(std::move(client), std::move(update));
}

// Answers a string on success, so it obtains the SDK client itself and does not go through
// null_after, which serves the calls that answer null.
awaitable<Expected<std::string, CoreError>> rpc_client_create_room_section(
    std::shared_ptr<HalvorClient> client, std::string name, std::string space_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await sections::create_room_section(std::move(*sdk), std::move(name),
                                                   std::move(space_id));
}

NullOutcome rpc_client_rename_room_section(std::shared_ptr<HalvorClient> client,
                                           std::string section_id, std::string name) {
  auto rename = [section_id = std::move(section_id),
                 name = std::move(name)](SdkClient sdk) mutable {
    return sections::rename_room_section(std::move(sdk), std::move(section_id), std::move(name));
  };
  return null_after(std::move(client), std::move(rename));
}

NullOutcome rpc_client_set_room_section_order(std::shared_ptr<HalvorClient> client,
                                              std::vector<std::string> section_ids) {
  // The ids keep the caller's sequence, and duplicates or an empty list are passed on as they are.
  auto reorder = [section_ids = std::move(section_ids)](SdkClient sdk) mutable {
    return sections::set_room_section_order(std::move(sdk), std::move(section_ids));
  };
  return null_after(std::move(client), std::move(reorder));
}

NullOutcome rpc_client_delete_room_section(std::shared_ptr<HalvorClient> client,
                                           std::string section_id) {
  auto remove = [section_id = std::move(section_id)](SdkClient sdk) mutable {
    return sections::delete_room_section(std::move(sdk), std::move(section_id));
  };
  return null_after(std::move(client), std::move(remove));
}

NullOutcome rpc_client_set_room_section(std::shared_ptr<HalvorClient> client, std::string room_id,
                                        std::optional<std::string> tag) {
  // A tag of nullopt is forwarded as nullopt and is not turned into an empty string, so the module
  // can tell the two apart.
  auto set = [room_id = std::move(room_id), tag = std::move(tag)](SdkClient sdk) mutable {
    return sections::set_room_section(std::move(sdk), std::move(room_id), std::move(tag));
  };
  return null_after(std::move(client), std::move(set));
}

// The answer has two layers: the outer Expected reports failure, and the inner optional lets a
// successful call say that there is no value. Test the outer one first.
awaitable<Expected<std::optional<records::SharedJson>, CoreError>> rpc_client_room_account_data(
    std::shared_ptr<HalvorClient> client, std::string room_id, std::string type) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await room_admin::room_account_data(std::move(*sdk), std::move(room_id),
                                                   std::move(type));
}

NullOutcome rpc_client_set_room_account_data(std::shared_ptr<HalvorClient> client,
                                             std::string room_id, std::string type,
                                             records::SharedJson content) {
  // The JSON content is moved into the callable along with the ids, so it lives until the write is
  // made.
  auto set = [room_id = std::move(room_id), type = std::move(type),
              content = std::move(content)](SdkClient sdk) mutable {
    return room_admin::set_room_account_data(std::move(sdk), std::move(room_id), std::move(type),
                                             std::move(content));
  };
  return null_after(std::move(client), std::move(set));
}

}  // namespace halvorsine::rpc
