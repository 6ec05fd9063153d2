#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_vector.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/spaces/space_child_link.hpp"

namespace halvorsine::sdk::spaces {

// A space the user has joined, with the ids of its children in child order.
struct JoinedSpace {
  std::string room_id;
  std::vector<std::string> child_ids;
  friend bool operator==(const JoinedSpace&, const JoinedSpace&) = default;
};

// The joined spaces of one account and their children, kept current from the room store: after
// a write that touches a space (its state, its membership) the list is read again, and
// published as one reset when it changed.
class SpaceService : public std::enable_shared_from_this<SpaceService> {
 public:
  // Reads the first list (blocking work on the pool) and starts following the store until the
  // service goes away or the store is closed; it never keeps the store open.
  static boost::asio::awaitable<Expected<std::shared_ptr<SpaceService>, Error>> create(
      std::shared_ptr<rooms::RoomStore> store, boost::asio::any_io_executor executor);

  std::vector<JoinedSpace> joined_spaces() const { return spaces_.get(); }
  VectorSubscriber<JoinedSpace> subscribe() { return spaces_.subscribe(); }
  // The room store while it is open; none once the client closed it.
  std::shared_ptr<rooms::RoomStore> store() const { return store_.lock(); }

  // Reads the list again and publishes it when it changed. Blocking.
  Expected<Unit, Error> refresh();

 private:
  explicit SpaceService(std::shared_ptr<rooms::RoomStore> store) : store_(std::move(store)) {}

  static boost::asio::awaitable<void> follow(
      std::weak_ptr<SpaceService> weak,
      ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes);

  // Held weakly, so that the client can close its store while the service exists.
  const std::weak_ptr<rooms::RoomStore> store_;
  ObservableVector<JoinedSpace> spaces_;
};

// The child links of one room, in child order, from its full stored state; stripped state (of
// an invitation) gives none.
Expected<std::vector<SpaceChildLink>, Error> stored_child_links(rooms::RoomStore& store,
                                                                const rooms::RoomInfo& room);

// The joined spaces the store holds, in the store's room order. A space whose children cannot
// be read is listed without children.
std::vector<JoinedSpace> read_joined_spaces(rooms::RoomStore& store);

}  // namespace halvorsine::sdk::spaces
