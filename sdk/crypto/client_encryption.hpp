#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/send_queue/outgoing_event.hpp"

namespace halvorsine::sdk::client {
class Client;
}
namespace halvorsine::sdk::rooms {
struct StoreChanges;
}

namespace halvorsine::sdk::crypto {

// What the sync loop runs after each stored response: the client's encryption takes its turn
// (see `Encryption::after_sync`). Its failures are logged, never the loop's; it holds the
// client only weakly.
using AfterSyncHook =
    std::function<boost::asio::awaitable<void>(std::shared_ptr<const rooms::StoreChanges>)>;
AfterSyncHook after_sync_hook(std::weak_ptr<client::Client> client);

// The event as it goes to the server: unchanged for a room that is not encrypted, else
// encrypted for the room's joined and invited members (`m.room.encrypted`, same transaction
// id). A room whose encryption the store cannot tell is asked on the server first.
boost::asio::awaitable<Expected<send_queue::OutgoingEvent, Error>> prepare_outgoing_event(
    client::Client& client, send_queue::OutgoingEvent event);

}  // namespace halvorsine::sdk::crypto
