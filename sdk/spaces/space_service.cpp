/*
 * Keeps a published list of joined spaces in step with the room store. create subscribes to the
 * store's changes, loads the first list and spawns follow, which waits for changes and runs
 * refresh when one may concern a space. refresh reads the whole list again through
 * read_joined_spaces and stored_child_links. Between changes, follow holds no strong reference to
 * the service or the store, so waiting keeps neither of them alive.
 */
#include "sdk/spaces/space_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::sdk::spaces {
namespace {

bool is_joined_space(const rooms::RoomInfo& info) {
  return info.membership == rooms::Membership::join && info.room_type == "m.space";
}

// Whether a write may have changed the joined spaces: it names a space, or a room that was no
// space before (its info changed: it may have become one, or been joined).
bool touches_spaces(const rooms::StoreChanges& change, rooms::RoomStore& store) {
  const auto names_space = [&](const std::string& room_id) {
    const auto info = store.room(room_id);
    // A room the store does not find counts as well, since it may be a listed space that is now
    // gone.
    return !info || info->room_type == "m.space";
  };
  for (const auto& room_id : change.rooms)
    if (names_space(room_id))
      return true;
  for (const auto& room_id : change.state)
    if (names_space(room_id))
      return true;
  return false;
}

}  // namespace

Expected<std::vector<SpaceChildLink>, Error> stored_child_links(rooms::RoomStore& store,
                                                                const rooms::RoomInfo& room) {
  if (room.membership == rooms::Membership::invite || room.membership == rooms::Membership::knock)
    return std::vector<SpaceChildLink>{};
  auto events = store.state_events(room.room_id, "m.space.child");
  if (!events)
    return unexpected(std::move(events.error()));
  std::vector<std::string> texts;
  texts.reserve(events->size());
  for (auto& entry : *events)
    texts.push_back(std::move(entry.event_json));
  return ordered_child_links(texts);
}

std::vector<JoinedSpace> read_joined_spaces(rooms::RoomStore& store) {
  std::vector<JoinedSpace> spaces;
  for (const auto& info : store.rooms()) {
    if (!is_joined_space(info))
      continue;
    JoinedSpace space{info.room_id, {}};
    if (auto links = stored_child_links(store, info)) {
      for (const auto& link : *links)
        space.child_ids.push_back(link.room_id);
    }
    spaces.push_back(std::move(space));
  }
  return spaces;
}

boost::asio::awaitable<Expected<std::shared_ptr<SpaceService>, Error>> SpaceService::create(
    std::shared_ptr<rooms::RoomStore> store, boost::asio::any_io_executor executor) {
  if (!store)
    co_return unexpected(Error::local("the space service needs the account's room store"));
  std::shared_ptr<SpaceService> service(new SpaceService(store));
  // Subscribed before the first read, so that a write landing during the load still reaches
  // follow; the other way round it could be missed and the list stay stale.
  auto changes = store->changes().subscribe();
  // Capturing by reference works because service lives in this coroutine's frame, which stays
  // suspended until the blocking work is done.
  auto load = [&service] { return service->refresh(); };
  auto loaded = co_await client::run_blocking(load);
  if (!loaded)
    co_return unexpected(std::move(loaded.error()));
  boost::asio::co_spawn(executor, follow(service, std::move(changes)), boost::asio::detached);
  co_return service;
}

Expected<Unit, Error> SpaceService::refresh() {
  const auto store = store_.lock();
  if (!store)
    return unexpected(Error::local("the account's store was closed"));
  auto spaces = read_joined_spaces(*store);
  // Compared first, so a reread that finds the same spaces and children wakes no subscriber.
  if (spaces != spaces_.get())
    spaces_.reset(std::move(spaces));
  return Unit{};
}

boost::asio::awaitable<void> SpaceService::follow(
    std::weak_ptr<SpaceService> weak,
    ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>> changes) {
  rooms::StoreChangeCursor cursor(std::move(changes));
  for (;;) {
    auto followed = co_await cursor.next();
    if (!followed)
      co_return;
    // Locked afresh for each change and released at the end of the pass; holding it across the
    // wait above would keep the service alive.
    auto service = weak.lock();
    if (!service)
      co_return;
    const auto store = service->store();
    if (!store)
      co_return;
    // When changes were missed, the one at hand does not tell which rooms were touched, so the
    // filter is skipped and the list read again.
    if (!followed->missed && !touches_spaces(*followed->change, *store))
      continue;
    auto work = [&service] { return service->refresh(); };
    // Awaited before the next change is taken, so this loop runs one refresh at a time. Its result
    // is dropped: refresh fails only when the store is closed, and the published list then stays
    // as it was.
    co_await client::run_blocking(work);
  }
}

}  // namespace halvorsine::sdk::spaces
