#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::event_cache {

enum class Direction { backward, forward };

// One page of `/messages`: the events in the order the server walked them (newest first going
// backward), each as its JSON text with its id, and the token to go on from; none when the
// server has nothing further in that direction.
struct MessagesPage {
  struct Event {
    std::string event_id;
    std::string json;
  };
  std::vector<Event> events;
  std::optional<std::string> end;
};

// GET /_matrix/client/v3/rooms/{roomId}/messages from `from` in `direction`, at most `limit`
// events. Events without an id or a type are left out.
boost::asio::awaitable<Expected<MessagesPage, Error>> fetch_messages(const api::ApiClient& api,
                                                                     std::string room_id,
                                                                     std::string from,
                                                                     Direction direction,
                                                                     std::uint32_t limit);

}  // namespace halvorsine::sdk::event_cache
