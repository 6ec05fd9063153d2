#pragma once

#include <memory>

#include "sdk/send_queue/send_queue.hpp"

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::sdk::send_queue {

// The send queue of the client's account, sending through the client's API and kept in its
// store; none for a client without a store.
std::shared_ptr<SendQueue> start_client_send_queue(const std::shared_ptr<client::Client>& client);

}  // namespace halvorsine::sdk::send_queue
