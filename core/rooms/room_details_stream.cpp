#include "core/rooms/room_details_stream.hpp"

#include "core/client/find_room.hpp"
#include "core/rooms/room_details.hpp"
#include "core/rooms/rooms_log.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::rooms {
namespace {

using Changes = std::shared_ptr<const sdk::rooms::StoreChanges>;

// Whether a published write may have changed what the room's details show. A subscriber that
// skipped writes cannot tell, and builds anew.
bool touches_room(const sdk::rooms::FollowedChange& followed, const std::string& room_id) {
  const auto& changes = *followed.change;
  return followed.missed || changes.rooms.contains(room_id) || changes.state.contains(room_id) ||
         changes.room_account_data.contains(room_id);
}

// Builds and sends one record; false when the client is gone.
boost::asio::awaitable<bool> send_details(const std::weak_ptr<client::ClientState>& weak,
                                          const sdk::client::Room& room,
                                          const std::function<void(records::RoomDetails)>& send) {
  auto state = weak.lock();
  if (!state)
    co_return false;
  auto client = state->client;
  state.reset();
  auto details = co_await build_room_details(std::move(client), room);
  send(std::move(details));
  co_return true;
}

}  // namespace

boost::asio::awaitable<void> room_details_stream(std::weak_ptr<client::ClientState> weak,
                                                 std::string room_id,
                                                 std::function<void(records::RoomDetails)> send) {
  std::optional<sdk::client::Room> room;
  std::optional<sdk::ValueSubscriber<Changes>> changes;
  {
    auto state = weak.lock();
    if (!state)
      co_return;
    auto found = client::find_room(*state->client, room_id);
    if (!found) {
      rooms_log().error("room details stream failed: {}", found.error().display_text());
      co_return;
    }
    room.emplace(**found);
    auto store = state->client->room_store();
    if (!store)
      co_return;
    // Taken before the first build, so that a write during it wakes the stream again.
    changes.emplace(store->changes().subscribe());
  }
  auto current = co_await changes->next();
  if (!current)
    co_return;
  sdk::rooms::StoreChangeCursor cursor(std::move(*changes), *current ? (*current)->sequence : 0);
  bool sent = co_await send_details(weak, *room, send);
  if (!sent)
    co_return;
  for (;;) {
    auto next = co_await cursor.next();
    if (!next)
      co_return;
    if (!touches_room(*next, room_id))
      continue;
    sent = co_await send_details(weak, *room, send);
    if (!sent)
      co_return;
  }
}

}  // namespace halvorsine::rooms
