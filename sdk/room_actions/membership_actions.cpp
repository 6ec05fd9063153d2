/*
 * Leaves rooms, accepts invites and tells who sent an invite, combining server requests with what
 * the local store knows. Accepting an invite and reading its details check the stored membership
 * first, so a room in the wrong state is refused without a request. Leaving asks the server at
 * once and then follows the stored create events back through the replaced rooms. Reading an
 * invite's details sends no membership request; its data comes from stored state and cached
 * events.
 */
#include "sdk/room_actions/membership_actions.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "sdk/api/answer_fields.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client_log.hpp"
#include "sdk/room_actions/membership_requests.hpp"
#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/rooms/json_integer.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// The room this one replaced, as its create event names it.
std::optional<std::string> predecessor_of(const std::optional<json>& create_event) {
  if (!create_event)
    return std::nullopt;
  // Each lookup runs only if the one before it found something, so a create event without
  // `content`, `predecessor` or `room_id` gives none.
  const json* content = api::object_field(*create_event, "content");
  const json* predecessor = content ? api::object_field(*content, "predecessor") : nullptr;
  const std::string* room_id = predecessor ? api::string_field(*predecessor, "room_id") : nullptr;
  return room_id ? std::optional<std::string>(*room_id) : std::nullopt;
}

// Walks back one replaced room at a time: if C replaced B and B replaced A, leaving C leaves B and
// then A. The walk ends quietly at the first room whose create event, predecessor or stored info
// can't be read.
awaitable<void> leave_predecessors(const client::Client& client, const client::Room& room) {
  // Room ids already visited, starting with the room just left. Create events come from the rooms
  // and may name each other in a circle; without this set A -> B -> A would loop forever.
  std::set<std::string> seen{room.room_id().as_string()};
  client::Room current = room;
  for (;;) {
    auto create = co_await stored_state_event(client, current, "m.room.create", "");
    if (!create)
      co_return;
    auto predecessor_text = predecessor_of(*create);
    if (!predecessor_text || !seen.insert(*predecessor_text).second)
      co_return;
    auto predecessor_id = ids::parse_room_id(*predecessor_text);
    if (!predecessor_id)
      co_return;
    client::Room predecessor(std::move(*predecessor_id));
    auto info = room_info_of(client, predecessor);
    if (!info)
      co_return;
    // A predecessor that is not joined is passed over, but the walk goes on from it, as an older
    // room behind it may still be joined. A failed leave doesn't stop the walk either.
    if (info->membership == rooms::Membership::join) {
      auto left = co_await leave_room_request(client.api(), predecessor.room_id());
      if (!left)
        client::client_log().warn("could not leave the replaced room {}: {}",
                                  predecessor.room_id().as_string(), left.error().message());
    }
    current = std::move(predecessor);
  }
}

// The newest cached event's timestamp, looking back through a bounded number of items.
std::optional<std::uint64_t> newest_event_time(rooms::RoomStore& store,
                                               const std::string& room_id) {
  // Runs on the blocking-work path, as it reads the store directly; a failed read counts as no
  // time known.
  auto items = store.latest_events(room_id, 50);
  if (!items)
    return std::nullopt;
  // Goes from the back, where the newest item is. Gaps, unreadable payloads and events without a
  // usable time are skipped, so with a gap last and an event at 1700000000000 before it, that
  // event's time is returned.
  for (auto item = items->rbegin(); item != items->rend(); ++item) {
    if (item->is_gap())
      continue;
    auto event = json::parse(item->payload, nullptr, /*allow_exceptions=*/false);
    if (event.is_discarded() || !event.is_object())
      continue;
    if (auto found = event.find("origin_server_ts"); found != event.end()) {
      if (auto time = rooms::non_negative_integer(*found))
        return time;
    }
  }
  return std::nullopt;
}

}  // namespace

awaitable<Expected<Unit, Error>> leave_room(const client::Client& client,
                                            const client::Room& room) {
  // The room itself goes first: if this fails, no predecessor is touched and the caller can try
  // again. Once it has succeeded, nothing that happens to the predecessors changes the result.
  auto left = co_await leave_room_request(client.api(), room.room_id());
  if (!left)
    co_return unexpected(std::move(left.error()));
  co_await leave_predecessors(client, room);
  co_return Unit{};
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<Expected<Unit, Error>> accept_invite(const client::Client& client,
                                               const client::Room& room) {
  auto info = room_info_of(client, room);
  if (!info)
    co_return unexpected(std::move(info.error()));
  if (info->membership != rooms::Membership::invite && info->membership != rooms::Membership::leave)
    co_return unexpected(wrong_room_state("Invited or Left", info->membership));
  // The homeserver knows the inviting server from the invite: no via servers needed.
  std::vector<ids::ServerName> no_servers;
  // Only success matters here; the room id in the answer is dropped.
  auto joined =
      co_await join_room_request(client.api(), room.room_id().as_string(), std::move(no_servers));
  if (!joined)
    co_return unexpected(std::move(joined.error()));
  co_return Unit{};
}

awaitable<Expected<InviteDetails, Error>> invite_details(const client::Client& client,
                                                         const client::Room& room) {
  auto info = room_info_of(client, room);
  if (!info)
    co_return unexpected(std::move(info.error()));
  if (info->membership != rooms::Membership::invite)
    co_return unexpected(wrong_room_state("Invited", info->membership));
  auto own = own_user_of(client);
  if (!own)
    co_return unexpected(std::move(own.error()));
  // An invite is the member event whose state key is the invited user, so the sender of the own
  // member event is the inviter.
  auto own_event = co_await stored_state_event(client, room, "m.room.member", own->as_string());
  if (!own_event)
    co_return unexpected(std::move(own_event.error()));
  // Points into `own_event`, which must stay alive and unchanged while `sender` is in use. A
  // missing event also gives null here, so past the next check `own_event` is known to hold one.
  const std::string* sender = *own_event ? api::string_field(**own_event, "sender") : nullptr;
  if (!sender)
    co_return unexpected(Error::local("the invite does not say who sent it"));

  InviteDetails details{*sender, std::nullopt, std::nullopt};
  // The inviter's profile is optional: a failed or empty read leaves `inviter` as none, and the id
  // alone is answered.
  auto inviter_event = co_await stored_state_event(client, room, "m.room.member", *sender);
  if (inviter_event && *inviter_event)
    details.inviter = member_from_event(**inviter_event);
  if (const auto found = (*own_event)->find("origin_server_ts"); found != (*own_event)->end())
    details.timestamp = rooms::non_negative_integer(*found);
  // Also reached when the field is there but is not a non-negative integer. Invites often arrive
  // as stripped state, which has no timestamp.
  if (!details.timestamp) {
    if (auto store = client.room_store()) {
      // The lambda holds the store by reference and the room id by copy; both the lambda and
      // `store` live in this coroutine until the awaited read is done.
      auto read = [&store, room_id = room.room_id().as_string()] {
        return newest_event_time(*store, room_id);
      };
      details.timestamp = co_await client::run_blocking(read);
    }
  }
  co_return details;
}

#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::room_actions
