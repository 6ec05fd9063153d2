/*
 * Tests a parent space in three steps, each needing the one before: the client knows the room, it
 * is a joined space, and the own user's power level is high enough to link a child. The first
 * failing step decides the error.
 */
#include "core/room_create/parent_space_check.hpp"

#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::room_create {

boost::asio::awaitable<rooms::CoreResult> check_parent_space(const sdk::client::Client& client,
                                                             const std::string& parent_id) {
  auto room = client::find_room(client, parent_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto info = sdk::room_actions::room_info_of(client, **room);
  if (!info)
    co_return unexpected(rpc::core_error_from_sdk(info.error()));
  // An ordinary joined room and a space the user is merely invited to are refused with the same
  // text.
  if (info->membership != sdk::rooms::Membership::join || info->room_type != "m.space")
    co_return unexpected(rpc::CoreError::sdk(kNotAJoinedSpace));
  auto levels = co_await sdk::room_actions::room_power_levels(client, **room);
  if (!levels)
    co_return unexpected(rpc::core_error_from_sdk(levels.error()));
  const auto own = client.user_id();
  const std::string user = own ? own->as_string() : std::string();
  // This must name the same event type that `create_room` later sends as the child link, or the
  // check would test the wrong level.
  const auto required = sdk::room_actions::state_event_level(*levels, "m.space.child");
  if (!sdk::room_actions::reaches(*levels, user, required))
    co_return unexpected(rpc::CoreError::sdk(kMayNotAddChildren));
  co_return Unit{};
}

}  // namespace halvorsine::room_create
