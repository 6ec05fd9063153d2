#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::send_queue {

// One event on its way to the server.
struct OutgoingEvent {
  std::string room_id;
  std::string event_type;
  std::string transaction_id;
  std::string content;  // JSON text
};

// Carries one event to the server and answers the event id it was given.
using EventSender =
    std::function<boost::asio::awaitable<Expected<std::string, Error>>(const OutgoingEvent&)>;

}  // namespace halvorsine::sdk::send_queue
