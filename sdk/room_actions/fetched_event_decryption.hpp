#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::sdk::room_actions {

// The decrypted form of an `m.room.encrypted` event that was fetched from the server (not from
// the cached timeline), decrypted with the keys the client holds (or finds in the key backup) and
// under its sender-trust setting; none when the client has no encryption or the event cannot be
// decrypted.
boost::asio::awaitable<std::optional<nlohmann::json>> decrypt_fetched_event(
    client::Client& client, const std::string& room_id, const nlohmann::json& event);

}  // namespace halvorsine::sdk::room_actions
