#pragma once

// Full-text search over the messages of the user's rooms, done by the homeserver. Only the
// first batch of results is answered; the core keeps no index.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/search_hit.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::features {

// The hits of a search answer in the server's order. A result is left out unless its event has
// text `room_id`, `event_id` and `sender`, a text `content.body` (so encrypted events, which
// the server cannot read, never match) and a whole, non-negative `origin_server_ts`.
std::vector<records::SearchHit> search_hits_from_answer(const records::JsonValue& answer);

// Searches for `query` as given (an empty one too), in one room when `room_id` is given; the
// room need not be one the client knows.
boost::asio::awaitable<Expected<std::vector<records::SearchHit>, rpc::CoreError>> search_messages(
    const sdk::client::Client& client, std::string query, std::optional<std::string> room_id);

}  // namespace halvorsine::features
