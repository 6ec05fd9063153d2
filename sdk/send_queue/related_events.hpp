#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

// The events an outgoing message relates to, fetched from the server when it is built.
namespace halvorsine::sdk::send_queue {

// GET /rooms/{roomId}/event/{eventId}: the event as the server gives it.
boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_room_event(
    const api::ApiClient& api, const std::string& room_id, const std::string& event_id);

// The id of the newest event of the thread of `root` (GET /relations/{root}/m.thread, newest
// first); the root itself when the thread has no reply yet or the server cannot tell.
boost::asio::awaitable<std::string> latest_thread_event(const api::ApiClient& api,
                                                        const std::string& room_id,
                                                        const std::string& root);

}  // namespace halvorsine::sdk::send_queue
