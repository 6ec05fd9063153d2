/*
 * Changes a room's directory visibility and turns on its encryption, each as a coroutine that
 * first finds the room on the client. Enabling encryption sends the state event and then polls the
 * stored room info until sync has caught up. Lookup and request failures come back as converted
 * errors, not exceptions thrown by this code.
 */
#include "core/room_admin/directory_and_encryption.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/room_actions/room_state_actions.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

constexpr auto kSyncWait = 3s;
// Pause between looks at the store; with the 3 second limit that makes about thirty looks at most.
constexpr auto kLookAgain = 100ms;

bool stored_as_encrypted(const sdk::client::Client& client, const sdk::client::Room& room) {
  // A room whose info cannot be read counts as not encrypted, so the wait goes on instead of
  // failing.
  auto info = sdk::room_actions::room_info_of(client, room);
  return info && info->encryption == sdk::rooms::EncryptionState::encrypted;
}

// Until sync has stored the room as encrypted, at most `kSyncWait`.
awaitable<void> wait_for_sync(const sdk::client::Client& client, const sdk::client::Room& room) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  const auto until = std::chrono::steady_clock::now() + kSyncWait;
  // The store is checked before the first pause, so a room already stored as encrypted costs no
  // delay. The deadline is checked only between pauses, so the wait can overrun it by about one
  // pause.
  while (!stored_as_encrypted(client, room) && std::chrono::steady_clock::now() < until) {
    timer.expires_after(kLookAgain);
    // Suspends the coroutine, not the thread, so other work on the same executor can run
    // meanwhile.
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

}  // namespace

awaitable<rooms::CoreResult> set_published(std::shared_ptr<sdk::client::Client> client,
                                           std::string room_id, bool published) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto done = co_await sdk::room_actions::set_directory_visibility_request(
      client->api(), (*room)->room_id(), published);
  co_return rooms::done_or_error(done);
}

awaitable<rooms::CoreResult> enable_encryption(std::shared_ptr<sdk::client::Client> client,
                                               std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto state = co_await sdk::room_actions::room_encryption_state(*client, **room);
  // An unknown state is not taken as unencrypted: the call ends here before the event is sent.
  if (!state)
    co_return unexpected(rpc::core_error_from_sdk(state.error()));
  if (*state == sdk::rooms::EncryptionState::encrypted)
    co_return Unit{};
  nlohmann::json content = {{"algorithm", "m.megolm.v1.aes-sha2"}};
  auto sent = co_await sdk::room_actions::send_room_state(*client, **room, "m.room.encryption",
                                                          std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_await wait_for_sync(*client, **room);
  co_return Unit{};
}

}  // namespace halvorsine::room_admin
