#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/event_source.hpp"
#include "core/records/json_value.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::client {
class Client;
}

// A room's events and state as plain JSON: types, state keys and contents pass through as they
// are, and the homeserver decides what it accepts. Reads go to the server, not to the store.
namespace halvorsine::room_admin {

// A state content worth answering: an object with at least one key (an emptied entry and any
// other value count as absent).
bool is_usable_state_content(const records::JsonValue& content);

// The content of one state entry; none when the server has no such entry or it was emptied.
// The room need not be known to the client.
boost::asio::awaitable<Expected<std::optional<records::JsonValue>, rpc::CoreError>>
fetch_state_event(const sdk::client::Client& client, const std::string& room_id,
                  const std::string& event_type, const std::string& state_key);

// [state key, content] of every current state event of `event_type`, in the server's order;
// emptied entries are left out.
using StatePair = std::pair<std::string, records::JsonValue>;
std::vector<StatePair> state_pairs_of_type(const records::JsonValue& state_events,
                                           const std::string& event_type);
boost::asio::awaitable<Expected<std::vector<StatePair>, rpc::CoreError>> fetch_state_events_of_type(
    const sdk::client::Client& client, const std::string& room_id, const std::string& event_type);

// Writes one state event into a joined room the client knows.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_state_event(
    const sdk::client::Client& client, const std::string& room_id, const std::string& event_type,
    const std::string& state_key, records::JsonValue content);

// Sends one message-like event at once, outside the room's send queue, encrypted first in an
// encrypted room; answers its event id.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> send_room_event(
    sdk::client::Client& client, const std::string& room_id, const std::string& event_type,
    const records::JsonValue& content);

// Uploads bytes to the media repository; a MIME type that does not read as one is sent as
// "application/octet-stream". Answers the content URI.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> upload_media(
    sdk::client::Client& client, std::vector<std::uint8_t> bytes, const std::string& mime_type);

// The event as the server gives it, and decrypted with the client's keys when it is encrypted.
boost::asio::awaitable<Expected<records::EventSource, rpc::CoreError>> fetch_event_source(
    sdk::client::Client& client, const std::string& room_id, const std::string& event_id);

// The content an event is forwarded with: no relation, no replacement, and no one mentioned.
records::JsonValue forwarded_content(const records::JsonValue& event);

// Sends a copy of an event (its decrypted form when there is one) into another room, without
// its relations and mentions. An event that could not be decrypted is refused: forwarding it
// would post ciphertext that nobody in the other room can read.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> forward_event(
    sdk::client::Client& client, const std::string& room_id, const std::string& event_id,
    const std::string& target_room_id);

}  // namespace halvorsine::room_admin
