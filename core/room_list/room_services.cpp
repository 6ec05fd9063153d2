#include "core/room_list/room_services.hpp"

#include <map>
#include <mutex>

#include "core/rpc/error_conversion.hpp"

namespace halvorsine::room_list {
namespace {

// The services of each live client, by its state. Entries of clients that went away are
// dropped on the next lookup.
struct ServiceSlots {
  std::weak_ptr<client::ClientState> owner;
  std::shared_ptr<sdk::room_list::RoomListService> rooms;
  std::shared_ptr<sdk::spaces::SpaceService> spaces;
};

std::mutex slots_mutex;
std::map<const client::ClientState*, ServiceSlots>& slots() {
  static std::map<const client::ClientState*, ServiceSlots> table;
  return table;
}

// Finds (or adds) the slots of `state`; call with `slots_mutex` held.
ServiceSlots& slots_of(const std::shared_ptr<client::ClientState>& state) {
  auto& table = slots();
  std::erase_if(table, [](const auto& entry) { return entry.second.owner.expired(); });
  auto& entry = table[state.get()];
  entry.owner = state;
  return entry;
}

template <class Service, class Make>
boost::asio::awaitable<Expected<std::shared_ptr<Service>, rpc::CoreError>> service_of(
    std::shared_ptr<client::ClientState> state, std::shared_ptr<Service> ServiceSlots::*member,
    Make make) {
  {
    std::lock_guard lock(slots_mutex);
    if (auto held = slots_of(state).*member)
      co_return held;
  }
  auto store = client_room_store(*state);
  if (!store)
    co_return unexpected(std::move(store.error()));
  auto made = co_await make(std::move(*store));
  if (!made)
    co_return unexpected(rpc::core_error_from_room_list(made.error()));
  std::lock_guard lock(slots_mutex);
  auto& slot = slots_of(state).*member;
  if (!slot)
    slot = std::move(*made);
  co_return slot;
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
  auto user_id = client::own_user_id(*state);
  if (!user_id)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto executor = state->client->executor();
  auto make = [user_id = std::move(*user_id),
               executor](std::shared_ptr<sdk::rooms::RoomStore> store) {
    return sdk::room_list::RoomListService::create(std::move(store), user_id, executor);
  };
  co_return co_await service_of(std::move(state), &ServiceSlots::rooms, make);
}

boost::asio::awaitable<Expected<std::shared_ptr<sdk::spaces::SpaceService>, rpc::CoreError>>
space_service(std::shared_ptr<client::ClientState> state) {
  auto executor = state->client->executor();
  auto make = [executor](std::shared_ptr<sdk::rooms::RoomStore> store) {
    return sdk::spaces::SpaceService::create(std::move(store), executor);
  };
  co_return co_await service_of(std::move(state), &ServiceSlots::spaces, make);
}

}  // namespace halvorsine::room_list
