#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

// The requests of the timelines that do not follow the cached live timeline: one event, a
// thread's replies, and an event with its context. Events come back as their JSON texts.
namespace halvorsine::sdk::timeline {

// GET /_matrix/client/v3/rooms/{roomId}/event/{eventId}.
boost::asio::awaitable<Expected<std::string, Error>> fetch_event(const api::ApiClient& api,
                                                                 std::string room_id,
                                                                 std::string event_id);

struct EventPage {
  std::vector<std::string> events;  // in the server's order (newest first going back)
  std::optional<std::string> next;  // where to go on; none at the end
};

// GET /_matrix/client/v1/rooms/{roomId}/relations/{root}/m.thread, newest first.
boost::asio::awaitable<Expected<EventPage, Error>> fetch_thread_replies(
    const api::ApiClient& api, std::string room_id, std::string root,
    std::optional<std::string> from, std::uint32_t limit);

struct EventContext {
  std::vector<std::string> before;  // newest first
  std::string event;
  std::vector<std::string> after;  // oldest first
  std::optional<std::string> start;
  std::optional<std::string> end;
};

// GET /_matrix/client/v3/rooms/{roomId}/context/{eventId}.
boost::asio::awaitable<Expected<EventContext, Error>> fetch_event_context(const api::ApiClient& api,
                                                                          std::string room_id,
                                                                          std::string event_id,
                                                                          std::uint32_t limit);

}  // namespace halvorsine::sdk::timeline
