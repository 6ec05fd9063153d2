/*
 * Resolves a room in two steps, parsing and then look-up, so a malformed text fails before the
 * client is asked for a room.
 */
#include "core/client/find_room.hpp"

#include "core/client/identifiers.hpp"

namespace halvorsine::client {

Expected<std::shared_ptr<sdk::client::Room>, rpc::CoreError> find_room(
    const sdk::client::Client& client, std::string_view room_id) {
  auto id = parse_room_id(room_id);
  if (!id)
    return unexpected(std::move(id.error()));
  auto room = client.room(*id);
  if (!room)
    return unexpected(rpc::CoreError::unknown_room(std::string(room_id)));
  return room;
}

}  // namespace halvorsine::client
