#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::room_actions {

// Sends a state event with an empty state key into a joined room and answers its event id. A
// room the account has not joined is refused before anything is sent.
boost::asio::awaitable<Expected<std::string, Error>> send_room_state(const client::Client& client,
                                                                     const client::Room& room,
                                                                     std::string type,
                                                                     nlohmann::json content);

// The same under any state key.
boost::asio::awaitable<Expected<std::string, Error>> send_room_state_for_key(
    const client::Client& client, const client::Room& room, std::string type, std::string state_key,
    nlohmann::json content);

// The content of `m.room.topic` for a plain-text topic: the `topic` text and its plain-text
// representation.
nlohmann::json plain_topic_content(const std::string& topic);

}  // namespace halvorsine::sdk::room_actions
