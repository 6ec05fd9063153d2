/*
 * Keeps a map of room items in step with the store and tells the views when it changes.
 * RoomListService::create subscribes to the store's changes, loads all rooms through load_all and
 * then spawns follow, which turns each change into a set of room ids for update. update reads and
 * computes without holding the mutex, merges the results into a copy of the map, swaps that in
 * under the mutex and refreshes the views after releasing it. The store and the views are held
 * weakly, so neither is kept alive from here.
 */
#include "sdk/room_list/room_list_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>

#include "sdk/client/blocking_work.hpp"
#include "sdk/room_list/display_name.hpp"
#include "sdk/room_list/room_counting.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

// How many rooms' items are computed at a time: the store reads one at a time, but parsing and
// evaluating the push rules run in parallel.
constexpr std::size_t kConcurrentItems = 8;

// Computes the items of a set of rooms on the blocking pool, the calling thread included; the
// first failure stops the work.
Expected<std::vector<RoomListItem>, Error> compute_items(rooms::RoomStore& store,
                                                         const std::vector<rooms::RoomInfo>& infos,
                                                         const push::PushRuleSet& rules,
                                                         const std::string& own_user_id) {
  // One slot per room, sized up front: each call writes only its own index, so the parallel calls
  // need no lock and the results keep the order of `infos`. A slot stays empty if the work stopped
  // before reaching it.
  std::vector<std::optional<Expected<RoomListItem, Error>>> results(infos.size());
  client::for_each_index_on_blocking_pool(infos.size(), kConcurrentItems, [&](std::size_t i) {
    results[i] = compute_room_list_item(store, infos[i], rules, own_user_id);
    return results[i]->has_value();
  });
  std::vector<RoomListItem> items;
  items.reserve(results.size());
  for (auto& result : results) {
    // Empty slots are passed over on the way to the error that stopped the work; a partial list is
    // never returned.
    if (result && !*result)
      return unexpected(std::move(result->error()));
    if (result)
      items.push_back(std::move(**result));
  }
  return items;
}

}  // namespace

Expected<push::PushContext, Error> room_push_context(rooms::RoomStore& store,
                                                     const rooms::RoomInfo& info,
                                                     std::string_view own_user_id) {
  auto member = store.state_event(info.room_id, "m.room.member", own_user_id);
  if (!member)
    return unexpected(std::move(member.error()));
  auto levels = store.state_event(info.room_id, "m.room.power_levels", "");
  if (!levels)
    return unexpected(std::move(levels.error()));
  return push_context_from_state(info.room_id, info.joined_member_count, own_user_id, *member,
                                 *levels);
}

Expected<push::PushRuleSet, Error> stored_push_rules(rooms::RoomStore& store) {
  auto event = store.account_data("m.push_rules");
  if (!event)
    return unexpected(std::move(event.error()));
  // Two levels are told apart: a failed read was returned above as an error, while a successful
  // read that found no event gives the empty rule set.
  return *event ? push::push_rules_from_event(**event) : push::PushRuleSet{};
}

Expected<RoomListItem, Error> compute_room_list_item(rooms::RoomStore& store,
                                                     const rooms::RoomInfo& info,
                                                     const push::PushRuleSet& rules,
                                                     std::string_view own_user_id) {
  RoomListItem item;
  item.info = info;
  item.display_name = room_display_name(info, own_user_id);
  item.notification_mode = push::room_notification_mode(rules, info.room_id);
  // Counted when the room's events were stored: nothing is read here.
  item.counts = store.counts(info.room_id);
  // A room that is not joined keeps the default `unread`, though `counts` still carries what the
  // store counted. successor_membership is not set here either, because it depends on another
  // room's item; update fills it in after merging.
  if (item.counts && info.membership == rooms::Membership::join)
    item.unread = item.counts->unread;
  return item;
}

// items_ starts as an empty map rather than null, so snapshot always has something to return and
// the first update has something to copy.
RoomListService::RoomListService(std::shared_ptr<rooms::RoomStore> store, std::string own_user_id)
    : store_(std::move(store)),
      own_user_id_(std::move(own_user_id)),
      items_(std::make_shared<const RoomListItems>()) {}

RoomListService::~RoomListService() {
  stop();
}

boost::asio::awaitable<Expected<std::shared_ptr<RoomListService>, Error>> RoomListService::create(
    std::shared_ptr<rooms::RoomStore> store, std::string own_user_id,
    boost::asio::any_io_executor executor) {
  if (!store)
    co_return unexpected(Error::local("the room list needs the account's room store"));
  std::shared_ptr<RoomListService> service(new RoomListService(store, std::move(own_user_id)));
  // Subscribed before loading, so that no write between the two goes unseen.
  auto changes = store->changes().subscribe();
  auto load = [&service] { return service->load_all(); };
  auto loaded = co_await client::run_blocking(load);
  if (!loaded)
    co_return unexpected(std::move(loaded.error()));
  // Following starts only after a successful load, so its updates find rules_ already filled.
  // After a failed load no task is left behind.
  boost::asio::co_spawn(executor, service->follow(service, std::move(changes)),
                        boost::asio::detached);
  co_return service;
}

std::shared_ptr<DynamicRoomList> RoomListService::entries(std::size_t page_size) {
  auto view = std::make_shared<DynamicRoomList>(shared_from_this(), page_size);
  std::lock_guard lock(mutex_);
  // Views are dropped by their owners without notice, so the expired entries are cleared whenever
  // a new one is added.
  std::erase_if(views_, [](const auto& weak) { return weak.expired(); });
  views_.push_back(view);
  return view;
}

std::shared_ptr<const RoomListItems> RoomListService::snapshot() const {
  std::lock_guard lock(mutex_);
  return items_;
}

void RoomListService::stop() {
  std::lock_guard lock(mutex_);
  *stopped_ = true;
}

Expected<Unit, Error> RoomListService::load_all() {
  const auto store = store_.lock();
  if (!store)
    return unexpected(Error::local("the account's store was closed"));
  // The first list over a store counts the rooms it has no counts for, once.
  if (auto kept = store->keep_counts_for(own_user_id_); !kept)
    return kept;
  std::set<std::string> every;
  for (const auto& info : store->rooms())
    every.insert(info.room_id);
  // Passing true makes update read the push rules from the store, which fills rules_ for the first
  // time. The counts have to be set up before this, since computing an item only looks them up.
  return update(every, true);
}

Expected<Unit, Error> RoomListService::update(const std::set<std::string>& room_ids,
                                              bool push_rules_changed) {
  const auto store = store_.lock();
  if (!store)
    return unexpected(Error::local("the account's store was closed"));
  push::PushRuleSet rules;
  if (push_rules_changed) {
    auto read = stored_push_rules(*store);
    if (!read)
      return unexpected(std::move(read.error()));
    rules = std::move(*read);
  } else {
    // The rules are copied under the lock so that the slow work below can run without it.
    std::lock_guard lock(mutex_);
    rules = rules_;
  }
  std::vector<rooms::RoomInfo> infos;
  // An id the store has no room for adds nothing to the work.
  for (const auto& room_id : room_ids)
    if (auto info = store->room(room_id))
      infos.push_back(std::move(*info));
  auto computed = compute_items(*store, infos, rules, own_user_id_);
  if (!computed)
    return unexpected(std::move(computed.error()));

  // Strong references taken under the lock keep these views alive until they have been refreshed
  // below.
  std::vector<std::shared_ptr<DynamicRoomList>> views;
  {
    std::lock_guard lock(mutex_);
    // The published map is never edited in place: callers of snapshot may still be reading it, so
    // the changes go into a copy.
    auto next = std::make_shared<RoomListItems>(*items_);
    for (auto& item : *computed) {
      const std::string room_id = item.room_id();
      (*next)[room_id] = std::move(item);
    }
    // A successor's membership may have changed with any room: look them all up again.
    for (auto& [room_id, item] : *next) {
      // Items carried over from the previous map still hold the old answer, which must not survive
      // if the successor is gone.
      item.successor_membership.reset();
      if (!item.info.successor_room_id)
        continue;
      // The lookup uses the merged map, so it sees new and older items alike. Say !old names !new
      // as its successor and only !new is updated, from invite to join: !old gets join here, and
      // not_superseded_filter then hides it.
      if (const auto successor = next->find(*item.info.successor_room_id); successor != next->end())
        item.successor_membership = successor->second.info.membership;
    }
    items_ = std::move(next);
    if (push_rules_changed)
      rules_ = std::move(rules);
    for (const auto& weak : views_)
      if (auto view = weak.lock())
        views.push_back(std::move(view));
  }
  // The mutex is not recursive, so a refresh that called snapshot while it was held would
  // deadlock.
  for (const auto& view : views)
    view->refresh();
  return Unit{};
}

boost::asio::awaitable<void> RoomListService::follow(
    std::shared_ptr<RoomListService> self,
    ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes) {
  // Only a weak hold while waiting: the service (and its store) may go away meanwhile.
  std::weak_ptr<RoomListService> weak = self;
  std::shared_ptr<bool> stopped = self->stopped_;
  self.reset();
  // The write current when subscribing counts as read: the load saw it.
  rooms::StoreChangeCursor cursor(std::move(changes));
  for (;;) {
    auto followed = co_await cursor.next();
    if (!followed)
      co_return;
    // The strong hold lasts for this turn of the loop only, and is released again before the next
    // wait.
    auto service = weak.lock();
    if (!service || *stopped)
      co_return;
    const auto& change = *followed->change;
    const bool missed = followed->missed;
    std::set<std::string> rooms(change.rooms.begin(), change.rooms.end());
    for (const auto& [room_id, appended] : change.timelines)
      rooms.insert(room_id);
    rooms.insert(change.receipts.begin(), change.receipts.end());
    rooms.insert(change.rewritten_timelines.begin(), change.rewritten_timelines.end());
    rooms.insert(change.state.begin(), change.state.end());
    // After a missed write the change at hand does not tell all that happened, so the rules and
    // every room are read again. Changed rules need every room too, as each item's notification
    // mode comes from them.
    const bool rules_changed = missed || change.account_data.contains("m.push_rules");
    if (rules_changed) {
      const auto store = service->store();
      if (!store)
        co_return;
      for (const auto& info : store->rooms())
        rooms.insert(info.room_id);
    }
    // A write that touched only other account data, for instance, has no effect on the items.
    if (rooms.empty() && !rules_changed)
      continue;
    // The references stay valid because the coroutine waits for the work to end; this also keeps
    // its updates one after another, in the order of the writes.
    auto work = [&service, &rooms, rules_changed] { return service->update(rooms, rules_changed); };
    auto done = co_await client::run_blocking(work);
    static_cast<void>(done);  // a failed read leaves the items as they were until the next write
  }
}

}  // namespace halvorsine::sdk::room_list
