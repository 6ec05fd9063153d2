/*
 * Finds or builds the client's room-list and space services through one shared helper. The helper
 * returns the service held in the client's slot, or takes the room store, awaits the maker and
 * stores the result; errors come back as CoreError values.
 */
#include "core/room_list/room_services.hpp"

#include "core/rpc/error_conversion.hpp"

namespace halvorsine::room_list {
namespace {

// The member pointer selects the slot's field and make builds the service from a store; the two
// public functions differ in these.
template <class Service, class Make>
boost::asio::awaitable<Expected<std::shared_ptr<Service>, rpc::CoreError>> service_of(
    std::shared_ptr<client::ClientState> state,
    std::shared_ptr<Service> client::RoomServicesSlot::*member, Make make) {
  if (auto held = state->room_services->get(member))
    co_return held;
  auto store = client_room_store(*state);
  if (!store)
    co_return unexpected(std::move(store.error()));
  auto made = co_await make(std::move(*store));
  if (!made)
    co_return unexpected(rpc::core_error_from_room_list(made.error()));
  // Another caller may have filled the slot during the await, so the value returned by keep is
  // used, not the one just made.
  co_return state->room_services->keep(member, std::move(*made));
}

}  // namespace

Expected<std::shared_ptr<sdk::rooms::RoomStore>, rpc::CoreError> client_room_store(
    const client::ClientState& state) {
  auto store = state.client->room_store();
  if (!store)
    return unexpected(rpc::CoreError::sdk("the client has no open store"));
  return store;
}

boost::asio::awaitable<Expected<std::shared_ptr<sdk::room_list::RoomListService>, rpc::CoreError>>
room_list_service(std::shared_ptr<client::ClientState> state) {
  // Checked before the slot, so a client without a user id gets not_signed_in even when a service
  // is already held.
  auto user_id = client::own_user_id(*state);
  if (!user_id)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto executor = state->client->executor();
  auto make = [user_id = std::move(*user_id),
               executor](std::shared_ptr<sdk::rooms::RoomStore> store) {
    return sdk::room_list::RoomListService::create(std::move(store), user_id, executor);
  };
  co_return co_await service_of(std::move(state), &client::RoomServicesSlot::rooms, make);
}

boost::asio::awaitable<Expected<std::shared_ptr<sdk::spaces::SpaceService>, rpc::CoreError>>
space_service(std::shared_ptr<client::ClientState> state) {
  // Read before state is moved into the call below.
  auto executor = state->client->executor();
  auto make = [executor](std::shared_ptr<sdk::rooms::RoomStore> store) {
    return sdk::spaces::SpaceService::create(std::move(store), executor);
  };
  co_return co_await service_of(std::move(state), &client::RoomServicesSlot::spaces, make);
}

}  // namespace halvorsine::room_list
