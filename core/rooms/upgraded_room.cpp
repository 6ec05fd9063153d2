/*
 * Joins the room that replaced an upgraded one. `join_upgraded_room` finds the old room, reads its
 * stored tombstone event, has `replacement_of` extract and check the target and `via_of` pick a
 * server to join through, then passes both to `join_room`. Each failure before that returns early,
 * so no join is tried with an unchecked target.
 */
#include "core/rooms/upgraded_room.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/client/find_room.hpp"
#include "core/rooms/membership_changes.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/client.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::rooms {
namespace {

using nlohmann::json;

const char* const kNotUpgraded = "the room wasn't upgraded";

// The replacement's id or alias, checked; its parser's cause when it is neither.
Expected<std::string, rpc::CoreError> replacement_of(const json& tombstone) {
  const json::json_pointer pointer("/content/replacement_room");
  // `contains` comes first because `at` throws on a missing path.
  if (!tombstone.contains(pointer) || !tombstone.at(pointer).is_string())
    return unexpected(rpc::CoreError::invalid_id(kNotUpgraded));
  const auto text = tombstone.at(pointer).get<std::string>();
  if (text.starts_with("#")) {
    if (auto alias = sdk::ids::parse_room_alias(text); !alias)
      return unexpected(rpc::CoreError::invalid_id(std::move(alias.error())));
    return text;
  }
  // Text without a leading `#` has to parse as a room id.
  if (auto id = sdk::ids::parse_room_id(text); !id)
    return unexpected(rpc::CoreError::invalid_id(std::move(id.error())));
  return text;
}

// A sender of `@bob:x` gives the one entry `x`. A missing or malformed sender gives an empty list
// and not an error, so the join still goes ahead.
std::vector<std::string> via_of(const json& tombstone) {
  const auto sender = tombstone.find("sender");
  if (sender == tombstone.end() || !sender->is_string())
    return {};
  auto user = sdk::ids::parse_user_id(sender->get<std::string>());
  if (!user)
    return {};
  return {std::string(user->server_name())};
}

}  // namespace

boost::asio::awaitable<Expected<std::string, rpc::CoreError>> join_upgraded_room(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto tombstone =
      co_await sdk::room_actions::stored_state_event(*client, **room, "m.room.tombstone", "");
  if (!tombstone)
    co_return unexpected(rpc::core_error_from_sdk(tombstone.error()));
  // The read can succeed and still find no event, hence a second check after the one for errors.
  if (!*tombstone || !(*tombstone)->is_object())
    co_return unexpected(rpc::CoreError::invalid_id(kNotUpgraded));
  auto replacement = replacement_of(**tombstone);
  if (!replacement)
    co_return unexpected(std::move(replacement.error()));
  co_return co_await join_room(std::move(client), std::move(*replacement), via_of(**tombstone));
}

}  // namespace halvorsine::rooms
