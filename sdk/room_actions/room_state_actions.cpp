/*
 * Sends state events to a room after checking in the store that the user has joined it, and builds
 * the content of a topic event. send_room_state passes through send_room_state_for_key, so both
 * share that check and answer the new event's id.
 */
#include "sdk/room_actions/room_state_actions.hpp"

#include <nlohmann/json.hpp>

#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::sdk::room_actions {

boost::asio::awaitable<Expected<std::string, Error>> send_room_state(const client::Client& client,
                                                                     const client::Room& room,
                                                                     std::string type,
                                                                     nlohmann::json content) {
  // The empty state key addresses the single event of this type that belongs to the room as a
  // whole.
  co_return co_await send_room_state_for_key(client, room, std::move(type), std::string(),
                                             std::move(content));
}

boost::asio::awaitable<Expected<std::string, Error>> send_room_state_for_key(
    const client::Client& client, const client::Room& room, std::string type, std::string state_key,
    nlohmann::json content) {
  auto info = room_info_of(client, room);
  if (!info)
    co_return unexpected(std::move(info.error()));
  // An invited room, for instance, is refused here with "expected Joined, got Invited", and no
  // request goes out.
  if (info->membership != rooms::Membership::join)
    co_return unexpected(wrong_room_state("Joined", info->membership));
  co_return co_await send_state_request(client.api(), room.room_id(), std::move(type),
                                        std::move(state_key), std::move(content));
}

// Writes the topic twice, as plain `topic` and as an `m.topic` block. "Hi" gives {"topic": "Hi",
// "m.topic": {"m.text": [{"body": "Hi", "mimetype": "text/plain"}]}}; an empty topic keeps both
// fields with empty text.
nlohmann::json plain_topic_content(const std::string& topic) {
  nlohmann::json text = nlohmann::json::object();
  text["body"] = topic;
  text["mimetype"] = "text/plain";
  nlohmann::json block = nlohmann::json::object();
  // `m.text` is a list of representations, so the one text object is wrapped in an explicit array.
  block["m.text"] = nlohmann::json::array({std::move(text)});
  nlohmann::json content = nlohmann::json::object();
  content["topic"] = topic;
  content["m.topic"] = std::move(block);
  return content;
}

}  // namespace halvorsine::sdk::room_actions
