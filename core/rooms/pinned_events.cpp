/*
 * Changes a room's pinned list by reading it, working out the new list and writing it back whole.
 * pins_of turns the fetched content into a list, changed_pins decides whether and how it changes,
 * and set_pinned makes the requests around them. Both ids are parsed before the first request.
 */
#include "core/rooms/pinned_events.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/rpc/error_conversion.hpp"
#include "core/timeline/timeline_ids.hpp"
#include "sdk/client/client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/room_actions/room_data_requests.hpp"

namespace halvorsine::rooms {
namespace {

using nlohmann::json;

const std::string kPinnedEvents = "m.room.pinned_events";

// Missing or malformed content counts as an empty list, so a first pin needs no special case.
// Entries that are not strings are left out.
std::vector<std::string> pins_of(const std::optional<json>& content) {
  std::vector<std::string> pinned;
  if (!content || !content->is_object())
    return pinned;
  const auto list = content->find("pinned");
  if (list == content->end() || !list->is_array())
    return pinned;
  for (const auto& id : *list)
    if (id.is_string())
      pinned.push_back(id.get<std::string>());
  return pinned;
}

}  // namespace

std::optional<std::vector<std::string>> changed_pins(const std::vector<std::string>& pinned,
                                                     const std::string& event_id, bool pin) {
  auto found = std::find(pinned.begin(), pinned.end(), event_id);
  // Equal means the wish already holds: pinning an id that is present, or unpinning one that is
  // absent.
  if (pin == (found != pinned.end()))
    return std::nullopt;
  auto changed = pinned;
  if (pin)
    changed.push_back(event_id);
  else
    changed.erase(changed.begin() + (found - pinned.begin()));
  return changed;
}

// The arguments are references, so the caller must keep them alive until the coroutine has
// finished.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_pinned(const sdk::client::Client& client,
                                                                  const std::string& room_id,
                                                                  const std::string& event_id,
                                                                  bool pin) {
  auto event = timeline::parse_event_id(event_id);
  if (!event)
    co_return unexpected(std::move(event.error()));
  auto room = sdk::ids::parse_room_id(room_id);
  if (!room)
    co_return unexpected(rpc::CoreError::invalid_id(std::move(room.error())));
  // Named first: g++ 12 cannot take literals as the coroutine's string arguments.
  const std::string no_state_key;
  auto current = co_await sdk::room_actions::fetch_state_request(client.api(), *room, kPinnedEvents,
                                                                 no_state_key);
  if (!current)
    co_return unexpected(rpc::core_error_from_sdk(current.error()));
  const auto changed = changed_pins(pins_of(*current), event->as_string(), pin);
  // An unchanged list is a success, not an error.
  if (!changed)
    co_return Unit{};
  // The nested braces make an object, such as {"pinned": ["$a", "$b"]}.
  json content = {{"pinned", *changed}};
  auto sent = co_await sdk::room_actions::send_state_request(
      client.api(), std::move(*room), kPinnedEvents, no_state_key, std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

}  // namespace halvorsine::rooms
