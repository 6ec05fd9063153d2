/*
 * Changes a room's tags and unread mark by sending requests for the signed-in user, and reads tags
 * back from the store's room info. The writes leave the store alone, so room_tags can still give
 * the old list right after a successful set_room_tag. set_favourite is built from the two tag
 * functions and the stored low-priority flag.
 */
#include "sdk/room_actions/room_flags.hpp"

#include <nlohmann/json.hpp>

#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::sdk::room_actions {

using boost::asio::awaitable;

awaitable<Expected<Unit, Error>> set_room_tag(const client::Client& client,
                                              const client::Room& room, std::string tag,
                                              std::optional<double> order) {
  auto own = own_user_of(client);
  // The user id is part of the request path, so without a signed-in user the call ends before
  // anything is sent.
  if (!own)
    co_return unexpected(std::move(own.error()));
  co_return co_await set_tag_request(client.api(), std::move(*own), room.room_id(), std::move(tag),
                                     order);
}

awaitable<Expected<Unit, Error>> remove_room_tag(const client::Client& client,
                                                 const client::Room& room, std::string tag) {
  auto own = own_user_of(client);
  if (!own)
    co_return unexpected(std::move(own.error()));
  co_return co_await remove_tag_request(client.api(), std::move(*own), room.room_id(),
                                        std::move(tag));
}

awaitable<Expected<Unit, Error>> set_favourite(const client::Client& client,
                                               const client::Room& room, bool favourite) {
  if (!favourite)
    co_return co_await remove_room_tag(client, room, kFavouriteTag);
  // Adding comes first: if it fails, the low-priority tag is still in place and the room keeps its
  // old standing.
  auto added = co_await set_room_tag(client, room, kFavouriteTag, std::nullopt);
  if (!added)
    co_return unexpected(std::move(added.error()));
  // A failed info read counts as "not low priority" here, because the favourite tag is already set
  // and the call still reports success.
  auto info = room_info_of(client, room);
  if (info && info->is_low_priority)
    co_return co_await remove_room_tag(client, room, kLowPriorityTag);
  co_return Unit{};
}

awaitable<Expected<Unit, Error>> set_marked_unread(const client::Client& client,
                                                   const client::Room& room, bool unread) {
  auto own = own_user_of(client);
  if (!own)
    co_return unexpected(std::move(own.error()));
  // The nested braces make an object, such as {"unread": false}; clearing the mark writes false
  // instead of deleting the entry.
  nlohmann::json content = {{"unread", unread}};
  co_return co_await set_room_account_data_request(client.api(), std::move(*own), room.room_id(),
                                                   "m.marked_unread", std::move(content));
}

Expected<std::vector<rooms::RoomTag>, Error> room_tags(const client::Client& client,
                                                       const client::Room& room) {
  auto info = room_info_of(client, room);
  if (!info)
    return unexpected(std::move(info.error()));
  return std::move(info->tags);
}

}  // namespace halvorsine::sdk::room_actions
