/*
 * Follows the room store's changes and sends the listener the users typing in the timeline's room.
 * The watch loop keeps only a weak reference to the store between changes and locks it for each
 * matching notice, just long enough for typing_users to look up display names.
 */
#include "core/sending/typing_stream.hpp"

#include "core/client/client_state.hpp"
#include "core/records/typing_user.hpp"
#include "core/timeline/room_timeline.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sending {
namespace {

using boost::asio::awaitable;

awaitable<std::vector<records::TypingUser>> typing_users(
    const std::shared_ptr<sdk::rooms::RoomStore>& rooms, const std::string& room_id,
    const std::vector<std::string>& user_ids, const std::optional<std::string>& own_user_id) {
  std::vector<records::TypingUser> users;
  users.reserve(user_ids.size());
  for (const auto& user_id : user_ids) {
    if (user_id != own_user_id)
      users.push_back({user_id, std::nullopt});
  }
  // With nobody else typing no member read is needed, but the empty list is still sent, which
  // tells the listener that typing stopped.
  if (users.empty())
    co_return users;
  // A failed read leaves every name null; the item still goes out.
  auto read = [&] { return rooms->members(room_id); };
  // The read lambda and what it captures stay in this suspended frame until run_blocking returns.
  auto members = co_await sdk::client::run_blocking(read);
  if (members) {
    for (auto& user : users) {
      for (const auto& member : *members) {
        if (member.user_id == user.user_id)
          user.display_name = member.display_name;
      }
    }
  }
  co_return users;
}

}  // namespace

awaitable<void> watch_typing_task(std::shared_ptr<timeline::RoomTimeline> timeline,
                                  rpc::Listener listener) {
  const auto& state = timeline->state();
  if (!state)
    co_return;
  auto rooms = state->client->room_store();
  if (!rooms)
    co_return;
  auto changes = rooms->changes().subscribe();
  std::weak_ptr<sdk::rooms::RoomStore> weak_rooms = rooms;
  rooms.reset();  // not held while waiting: the stream ends when the store goes
  // The first value is what was stored before the start: no notice of this subscription.
  if (!co_await changes.next())
    co_return;
  while (auto next = co_await changes.next()) {
    const auto& written = *next;
    if (!written)
      continue;
    // A change without an entry for this room says nothing about its typing, unlike an entry with
    // an empty list, which is sent.
    const auto typing = written->typing.find(timeline->room_id());
    if (typing == written->typing.end())
      continue;
    auto current = weak_rooms.lock();
    if (!current)
      co_return;
    auto users = co_await typing_users(current, timeline->room_id(), typing->second,
                                       timeline->own_user_id());
    // Released before the next wait, or this task would itself keep the store alive.
    current.reset();
    rpc::emit_event(listener, users);
  }
}

}  // namespace halvorsine::sending
