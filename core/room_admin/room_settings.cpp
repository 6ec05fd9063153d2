/*
 * Both variants gather a room's state events as JSON and pass them to `room_settings_from_state`,
 * which builds the record. The server variant makes three requests one after another and lets a
 * failure of the last two fall back to defaults. The local variant reads a fixed list of types
 * from the store through `run_blocking`. Either way the room must be one that `find_room` finds,
 * or the call ends with its error.
 */
#include "core/room_admin/room_settings.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/room_settings_from_state.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

// The state types the local snapshot reads, each with the empty state key.
constexpr std::array<std::string_view, 11> kLocalTypes = {
    "m.room.create",       "m.room.name",       "m.room.topic",
    "m.room.avatar",       "m.room.join_rules", "m.room.history_visibility",
    "m.room.guest_access", "m.room.encryption", "m.room.canonical_alias",
    "m.room.power_levels", "m.room.tombstone"};

// Events come out in the order of `kLocalTypes`; a type the store lacks or whose text does not
// parse leaves no gap.
std::vector<JsonValue> stored_settings_state(sdk::rooms::RoomStore& store,
                                             const std::string& room_id) {
  std::vector<JsonValue> state;
  for (const auto type : kLocalTypes) {
    auto stored = store.state_event(room_id, type, "");
    if (!stored || !*stored)
      continue;  // an unreadable type is left out like a missing one
    auto event = JsonValue::parse(**stored, nullptr, false);
    if (!event.is_discarded())
      state.push_back(std::move(event));
  }
  return state;
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<Expected<records::RoomSettings, rpc::CoreError>> room_settings(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  const auto& id = (*room)->room_id();
  auto answer = co_await sdk::room_actions::room_state_request(client->api(), id);
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  // Entries that are not objects are dropped and the rest moved out of `answer`, which is not used
  // again.
  std::vector<JsonValue> state;
  for (auto& event : *answer)
    if (event.is_object())
      state.push_back(std::move(event));
  auto aliases = co_await sdk::room_actions::room_aliases_request(client->api(), id);
  auto visibility = co_await sdk::room_actions::directory_visibility_request(client->api(), id);
  // A failed request and an answer other than exactly `public` both count as not published.
  const bool published = visibility && *visibility == "public";
  auto local_aliases = aliases ? std::move(*aliases) : std::vector<std::string>();
  co_return timeline::room_settings_from_state(id.as_string(), state, published,
                                               std::move(local_aliases));
}
#pragma GCC diagnostic pop

awaitable<Expected<records::RoomSettings, rpc::CoreError>> local_room_settings(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  const std::string id = (*room)->room_id().as_string();
  std::vector<JsonValue> state;
  // Without an open store the state stays empty and the record is built from that, so a closed
  // store is not an error here. `store` lives through the awaited read.
  if (auto store = client->room_store()) {
    auto read = [&] { return stored_settings_state(*store, id); };
    state = co_await sdk::client::run_blocking(read);
  }
  co_return timeline::room_settings_from_state(id, state, false, {});
}

}  // namespace halvorsine::room_admin
