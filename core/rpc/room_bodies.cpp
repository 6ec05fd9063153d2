/*
 * Connects the client's room calls to the functions in rooms, in two main shapes. A call without a
 * result value packs its arguments into a closure that takes an SdkClient and gives it to
 * null_after together with the client. A call with a value gets the SdkClient through
 * sdk_client_of, returns early with that error if there is none, and otherwise awaits the matching
 * function. Reading tags does not suspend, and watching details spawns a task that reports through
 * its listener. Nothing is kept here between calls.
 */
#include "core/rpc/room_bodies.hpp"

#include "core/client/find_room.hpp"
#include "core/rooms/directory_search.hpp"
#include "core/rooms/membership_changes.hpp"
#include "core/rooms/moderation.hpp"
#include "core/rooms/room_details.hpp"
#include "core/rooms/room_details_stream.hpp"
#include "core/rooms/room_members.hpp"
#include "core/rooms/room_tags.hpp"
#include "core/rpc/client_of.hpp"

namespace halvorsine::rpc {
namespace {

using boost::asio::awaitable;

// Holds what kick and ban have in common; they differ only in the removal value they pass. It is a
// plain function and not a coroutine, so it returns the outcome of null_after for the caller to
// await.
NullOutcome remove_member(std::shared_ptr<HalvorClient> client, sdk::room_actions::Removal removal,
                          std::string room_id, std::string user_id,
                          std::optional<std::string> reason) {
  // The closure owns its strings because the call may run after this function has returned. It
  // must be mutable: without that the captures would be const and std::move would copy them. Since
  // the call moves them out, the closure is good for one run only; a second would pass moved-from
  // strings. The other closures handed to null_after follow the same pattern.
  auto remove = [removal, room_id = std::move(room_id), user_id = std::move(user_id),
                 reason = std::move(reason)](SdkClient sdk) mutable {
    return rooms::remove_member(std::move(sdk), removal, std::move(room_id), std::move(user_id),
                                std::move(reason));
  };
  return null_after(std::move(client), std::move(remove));
}

}  // namespace

// Returns a string, so it cannot go through null_after and looks up the SdkClient itself. The
// client pointer is dereferenced without a check and must not be null, as in the other calls of
// this shape.
awaitable<Expected<std::string, CoreError>> rpc_client_join(
    std::shared_ptr<HalvorClient> client, std::string room_id_or_alias,
    std::optional<std::vector<std::string>> via) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // An absent via and an empty list stay distinct, because the optional is handed on as it came.
  co_return co_await rooms::join_room(std::move(*sdk), std::move(room_id_or_alias), std::move(via));
}

NullOutcome rpc_client_leave(std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto leave = [room_id = std::move(room_id)](SdkClient sdk) mutable {
    return rooms::leave_room(std::move(sdk), std::move(room_id));
  };
  return null_after(std::move(client), std::move(leave));
}

NullOutcome rpc_client_accept_invite(std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto accept = [room_id = std::move(room_id)](SdkClient sdk) mutable {
    return rooms::accept_invite(std::move(sdk), std::move(room_id));
  };
  return null_after(std::move(client), std::move(accept));
}

// Declining is leaving: for an invited room the server rejects the invite.
NullOutcome rpc_client_decline_invite(std::shared_ptr<HalvorClient> client, std::string room_id) {
  // A NullOutcome can be awaited as well as returned, so the result of leaving, error included,
  // becomes the result of declining.
  co_return co_await rpc_client_leave(std::move(client), std::move(room_id));
}

awaitable<Expected<records::InviteInfo, CoreError>> rpc_client_invite_info(
    std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto sdk = sdk_client_of(*client);
  // The error must be handled before *sdk is read, because an Expected that holds an error has no
  // value to move out.
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await rooms::invite_info(std::move(*sdk), std::move(room_id));
}

NullOutcome rpc_client_invite(std::shared_ptr<HalvorClient> client, std::string room_id,
                              std::string user_id) {
  // Both ids are strings, so their order in this capture does not matter, but in the call below it
  // does: room first, then user.
  auto invite = [room_id = std::move(room_id),
                 user_id = std::move(user_id)](SdkClient sdk) mutable {
    return rooms::invite_user(std::move(sdk), std::move(room_id), std::move(user_id));
  };
  return null_after(std::move(client), std::move(invite));
}

NullOutcome rpc_client_set_favourite(std::shared_ptr<HalvorClient> client, std::string room_id,
                                     bool favourite) {
  // The flag is captured by copy, and false takes the same path as true, so clearing the mark
  // needs no call of its own.
  auto set = [room_id = std::move(room_id), favourite](SdkClient sdk) mutable {
    return rooms::set_favourite(std::move(sdk), std::move(room_id), favourite);
  };
  return null_after(std::move(client), std::move(set));
}

NullOutcome rpc_client_set_marked_unread(std::shared_ptr<HalvorClient> client, std::string room_id,
                                         bool unread) {
  auto set = [room_id = std::move(room_id), unread](SdkClient sdk) mutable {
    return rooms::set_marked_unread(std::move(sdk), std::move(room_id), unread);
  };
  return null_after(std::move(client), std::move(set));
}

// Answers directly, with no awaitable: the tags are read before this function returns. That is why
// it uses return and not co_return, and why room_id can be passed without a move.
Expected<std::vector<records::RoomTag>, CoreError> rpc_client_room_tags(
    std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    return unexpected(std::move(sdk.error()));
  return rooms::room_tags(**sdk, room_id);
}

NullOutcome rpc_client_set_favourite_order(std::shared_ptr<HalvorClient> client,
                                           std::string room_id, std::optional<double> order) {
  // An empty order is captured and forwarded like a number; no default is filled in here, so
  // std::nullopt and 0.0 remain different requests.
  auto set = [room_id = std::move(room_id), order](SdkClient sdk) mutable {
    return rooms::set_favourite_order(std::move(sdk), std::move(room_id), order);
  };
  return null_after(std::move(client), std::move(set));
}

awaitable<Expected<records::RoomDetails, CoreError>> rpc_client_room_details(
    std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // The lookup borrows the SdkClient and has to come before the move below, which gives the handle
  // away.
  auto room = client::find_room(**sdk, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The room stays in this coroutine's frame until the awaited call finishes, so passing it
  // dereferenced is fine even if the call suspends. Returning the awaitable without co_await would
  // end that lifetime too early.
  co_return co_await rooms::build_room_details(std::move(*sdk), **room);
}

// Returns nothing, so a caller learns of results only through the listener. The stream receives
// the client's weak_state() and not the shared client pointer that this function holds.
void rpc_client_watch_room_details(std::shared_ptr<HalvorClient> client, std::string room_id,
                                   Listener listener) {
  // The listener is captured by copy because it is needed twice: here to emit each details record,
  // and below to spawn the task.
  auto send = [listener](records::RoomDetails details) { emit_event(listener, details); };
  spawn_listener_task(listener, rooms::room_details_stream(client->weak_state(), std::move(room_id),
                                                           std::move(send)));
}

awaitable<Expected<std::vector<records::Member>, CoreError>> rpc_client_members(
    std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // An unknown room ends the call here with the error from find_room, so room_members runs only
  // with a room that was found.
  auto room = client::find_room(**sdk, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  co_return co_await rooms::room_members(std::move(*sdk), **room);
}

NullOutcome rpc_client_kick(std::shared_ptr<HalvorClient> client, std::string room_id,
                            std::string user_id, std::optional<std::string> reason) {
  // Only the removal value sets this apart from rpc_client_ban; a change to the shared steps
  // belongs in remove_member and then affects both.
  return remove_member(std::move(client), sdk::room_actions::Removal::kick, std::move(room_id),
                       std::move(user_id), std::move(reason));
}

NullOutcome rpc_client_ban(std::shared_ptr<HalvorClient> client, std::string room_id,
                           std::string user_id, std::optional<std::string> reason) {
  return remove_member(std::move(client), sdk::room_actions::Removal::ban, std::move(room_id),
                       std::move(user_id), std::move(reason));
}

NullOutcome rpc_client_set_room_name(std::shared_ptr<HalvorClient> client, std::string room_id,
                                     std::string name) {
  // The name is forwarded without a check, so an empty string reaches rooms::set_room_name like
  // any other text.
  auto set = [room_id = std::move(room_id), name = std::move(name)](SdkClient sdk) mutable {
    return rooms::set_room_name(std::move(sdk), std::move(room_id), std::move(name));
  };
  return null_after(std::move(client), std::move(set));
}

NullOutcome rpc_client_set_room_topic(std::shared_ptr<HalvorClient> client, std::string room_id,
                                      std::string topic) {
  auto set = [room_id = std::move(room_id), topic = std::move(topic)](SdkClient sdk) mutable {
    return rooms::set_room_topic(std::move(sdk), std::move(room_id), std::move(topic));
  };
  return null_after(std::move(client), std::move(set));
}

awaitable<Expected<std::vector<records::PublicRoom>, CoreError>> rpc_client_search_public_rooms(
    std::shared_ptr<HalvorClient> client, std::string query, std::optional<std::string> server,
    std::optional<std::uint32_t> limit) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // The server and limit go on as optionals, so any default for a missing one is chosen further
  // down. The limit is a small value and is copied, not moved.
  co_return co_await rooms::search_public_rooms(std::move(*sdk), std::move(query),
                                                std::move(server), limit);
}

awaitable<Expected<std::vector<records::UserResult>, CoreError>> rpc_client_search_users(
    std::shared_ptr<HalvorClient> client, std::string query, std::optional<std::uint32_t> limit) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // Without a limit the empty optional is passed along; a limit of 0 is not treated as missing.
  co_return co_await rooms::search_users(std::move(*sdk), std::move(query), limit);
}

}  // namespace halvorsine::rpc
