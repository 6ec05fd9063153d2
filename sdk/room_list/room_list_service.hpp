#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/room_list/dynamic_room_list.hpp"
#include "sdk/room_list/room_list_item.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::room_list {

using RoomListItems = std::map<std::string, RoomListItem, std::less<>>;

// The rooms of one account as room lists show them, kept current from the account's room store:
// after every committed write it computes anew the items of the rooms that changed (their info,
// their cached events, their receipts; every room when the push rules changed or it fell
// behind) and refreshes its views. It follows the store, not the sync loop, so a sync that is
// stopped and started again goes on feeding the same views.
//
// Thread-safe. The store work runs on the blocking pool; the following task on `executor`.
class RoomListService : public std::enable_shared_from_this<RoomListService> {
 public:
  // Loads every room's item (blocking work on the pool) and starts following the store. The
  // service follows it until `stop` or until the store is closed; it never keeps the store open.
  static boost::asio::awaitable<Expected<std::shared_ptr<RoomListService>, Error>> create(
      std::shared_ptr<rooms::RoomStore> store, std::string own_user_id,
      boost::asio::any_io_executor executor);
  ~RoomListService();
  RoomListService(const RoomListService&) = delete;
  RoomListService& operator=(const RoomListService&) = delete;

  // A new view of the rooms, cut to `page_size`; it shows nothing until it is given a filter.
  std::shared_ptr<DynamicRoomList> entries(std::size_t page_size);

  // Every room's item, as of the last update.
  std::shared_ptr<const RoomListItems> snapshot() const;
  const std::string& own_user_id() const { return own_user_id_; }
  // The room store while it is open; none once the client closed it.
  std::shared_ptr<rooms::RoomStore> store() const { return store_.lock(); }

  // Ends the following task; the views keep what they show.
  void stop();

  // Computes the items of `room_ids` afresh from the store and refreshes the views. Blocking;
  // the following task calls it after each write, tests may call it directly.
  Expected<Unit, Error> update(const std::set<std::string>& room_ids, bool push_rules_changed);

 private:
  RoomListService(std::shared_ptr<rooms::RoomStore> store, std::string own_user_id);

  Expected<Unit, Error> load_all();
  boost::asio::awaitable<void> follow(
      std::shared_ptr<RoomListService> self,
      ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes);

  // Held weakly, so that the client can close its store while room lists still exist.
  const std::weak_ptr<rooms::RoomStore> store_;
  const std::string own_user_id_;

  mutable std::mutex mutex_;
  std::shared_ptr<const RoomListItems> items_;
  push::PushRuleSet rules_;
  std::vector<std::weak_ptr<DynamicRoomList>> views_;
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
};

// The item of one room: its info, its display name and notification mode, and the counts the
// store keeps for it (read from memory: no event is read).
Expected<RoomListItem, Error> compute_room_list_item(rooms::RoomStore& store,
                                                     const rooms::RoomInfo& info,
                                                     const push::PushRuleSet& rules,
                                                     std::string_view own_user_id);

// What the push rules may ask about `info`'s room, from the stored state (blocking).
Expected<push::PushContext, Error> room_push_context(rooms::RoomStore& store,
                                                     const rooms::RoomInfo& info,
                                                     std::string_view own_user_id);

// The account's push rules as the store holds them; an empty set when it holds none.
Expected<push::PushRuleSet, Error> stored_push_rules(rooms::RoomStore& store);

}  // namespace halvorsine::sdk::room_list
