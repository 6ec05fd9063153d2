/*
 * Reads and writes a room's tags and its marked-unread flag by room id. Each function first
 * resolves the id with `find_room` and returns that error as it is, so nothing is written for a
 * room that isn't found. The setters then await one SDK call and turn its outcome into a result
 * with `done_or_error`, while `room_tags` is synchronous and turns the tags into records.
 */
#include "core/rooms/room_tags.hpp"

#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_flags.hpp"

namespace halvorsine::rooms {

using boost::asio::awaitable;

// The shared pointer is taken by value, so the client stays alive while the call is suspended.
awaitable<CoreResult> set_favourite(std::shared_ptr<sdk::client::Client> client,
                                    std::string room_id, bool favourite) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto done = co_await sdk::room_actions::set_favourite(*client, **room, favourite);
  co_return done_or_error(done);
}

awaitable<CoreResult> set_marked_unread(std::shared_ptr<sdk::client::Client> client,
                                        std::string room_id, bool unread) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto done = co_await sdk::room_actions::set_marked_unread(*client, **room, unread);
  co_return done_or_error(done);
}

Expected<std::vector<records::RoomTag>, rpc::CoreError> room_tags(const sdk::client::Client& client,
                                                                  std::string_view room_id) {
  auto room = client::find_room(client, room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  auto tags = sdk::room_actions::room_tags(client, **room);
  // Only the message of the SDK's error is carried into the `CoreError`.
  if (!tags)
    return unexpected(rpc::CoreError::sdk(tags.error().message()));
  std::vector<records::RoomTag> records;
  records.reserve(tags->size());
  // Names are moved out of the local result, and the sequence is kept as received.
  for (auto& tag : *tags)
    records.push_back({std::move(tag.name), tag.order});
  return records;
}

awaitable<CoreResult> set_favourite_order(std::shared_ptr<sdk::client::Client> client,
                                          std::string room_id, std::optional<double> order) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // An empty `order` is not the same as 0.0, which is a real position.
  auto done = co_await sdk::room_actions::set_room_tag(*client, **room,
                                                       sdk::room_actions::kFavouriteTag, order);
  co_return done_or_error(done);
}

}  // namespace halvorsine::rooms
