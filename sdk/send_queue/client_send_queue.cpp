/*
 * Builds the send queue's parts out of a client and starts the queue with them. The store and
 * sender callbacks hold the client weakly and lock it on each call, so the queue does not keep it
 * alive. Once it is gone, the stores come back null and a send answers a local error.
 */
#include "sdk/send_queue/client_send_queue.hpp"

#include <nlohmann/json.hpp>

#include "sdk/client/client.hpp"
#include "sdk/crypto/client_encryption.hpp"
#include "sdk/send_queue/room_send_request.hpp"

namespace halvorsine::sdk::send_queue {

std::shared_ptr<SendQueue> start_client_send_queue(const std::shared_ptr<client::Client>& client) {
  if (!client || !client->has_store())
    return nullptr;
  std::weak_ptr<client::Client> weak = client;
  SendQueue::Parts parts;
  parts.executor = client->executor();
  parts.store = [weak]() -> std::shared_ptr<store::AccountStore> {
    auto client = weak.lock();
    return client ? client->open_store() : nullptr;
  };
  parts.room_store = [weak]() -> std::shared_ptr<rooms::RoomStore> {
    auto client = weak.lock();
    return client ? client->room_store() : nullptr;
  };
  parts.sender =
      [weak](const OutgoingEvent& event) -> boost::asio::awaitable<Expected<std::string, Error>> {
    // Held in the coroutine's frame, so the client outlives the awaits below.
    auto client = weak.lock();
    if (!client)
      co_return unexpected(Error::local("the client is gone"));
    // A redaction is never encrypted: the server must see which event it removes.
    if (event.event_type == "m.room.redaction")
      co_return co_await send_room_redaction(client->api(), event);
    // Encrypted rooms get the event encrypted, under the same transaction id.
    auto prepared = co_await crypto::prepare_outgoing_event(*client, event);
    // A failed preparation is answered like a failed send, so its error decides whether the queue
    // tries again.
    if (!prepared)
      co_return unexpected(std::move(prepared.error()));
    co_return co_await send_room_event(client->api(), *prepared);
  };
  return SendQueue::start(std::move(parts));
}

}  // namespace halvorsine::sdk::send_queue
