/*
 * Starts the room list and the space lists as listener tasks, and answers the query for unread
 * mentions directly. The watch functions return nothing, so a failure to start shows up in the log
 * rather than at the caller. For the room list a filter channel is made first: its sender is
 * registered with the listener while its receiver moves into the stream, which lets later filters
 * reach the running list.
 */
#include "core/rpc/room_list_bodies.hpp"

#include "core/room_list/room_list_log.hpp"
#include "core/room_list/room_list_stream.hpp"
#include "core/room_list/space_streams.hpp"
#include "core/room_list/unread_mentions.hpp"
#include "core/rpc/room_filter_channel.hpp"

namespace halvorsine::rpc {
namespace {

// Passes on `weak_state()` without testing for an account, so that case is left to the stream,
// unlike in `rpc_client_watch_rooms`.
void spawn_spaces(const HalvorClient& client, const Listener& listener, bool top_level_only) {
  spawn_listener_task(listener,
                      room_list::spaces_stream(client.weak_state(), listener, top_level_only));
}

// Without an account behind the object there is no list: the failure is logged like any
// other start failure of the room list.
boost::asio::awaitable<void> no_room_list(CoreError error) {
  // `error` is a by-value parameter because the task can run after the function that spawned it
  // has returned.
  room_list::room_list_log().error("room list stream failed: {}", error.display_text());
  co_return;
}

}  // namespace

void rpc_client_watch_rooms(std::shared_ptr<HalvorClient> client, std::size_t page_size,
                            Listener listener) {
  auto [sender, receiver] = make_room_filter_channel(listener.hub->executor());
  auto state = client->state();
  if (!state) {
    // `receiver` is not handed on here, so it closes the channel on return and a filter sent to
    // this listener is dropped.
    spawn_listener_task(listener, no_room_list(std::move(state.error())), std::move(sender));
    return;
  }
  spawn_listener_task(
      listener,
      room_list::room_list_stream_task(std::move(*state), page_size, std::move(receiver), listener),
      std::move(sender));
}

void rpc_client_watch_spaces(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_spaces(*client, listener, true);
}

void rpc_client_watch_all_spaces(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_spaces(*client, listener, false);
}

boost::asio::awaitable<Expected<std::vector<records::UnreadMention>, CoreError>>
rpc_client_unread_mentions(std::shared_ptr<HalvorClient> client, std::string room_id,
                           std::uint32_t limit) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await room_list::unread_mentions(std::move(*state), std::move(room_id), limit);
}

}  // namespace halvorsine::rpc
