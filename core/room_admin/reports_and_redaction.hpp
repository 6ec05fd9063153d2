#pragma once

// Moderation tools: telling the server's administrators about an event or a room, and
// removing what one user has written at once.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// Sent through the client's authenticated API (token renewal, the token only in the header).
// A refusal without the standard error body is `matrix` "M_UNKNOWN", "the report was refused".
boost::asio::awaitable<rooms::CoreResult> report_event(std::shared_ptr<sdk::client::Client> client,
                                                       std::string room_id, std::string event_id,
                                                       std::optional<std::string> reason);
boost::asio::awaitable<rooms::CoreResult> report_room(std::shared_ptr<sdk::client::Client> client,
                                                      std::string room_id, std::string reason);

// Whether a cached event is a message of the user that still stands: a message, sticker or
// encrypted event of that sender, not redacted, with an event id. Answers its id.
std::optional<std::string> user_message_id(const records::JsonValue& event,
                                           const std::string& user_id);

// The user's messages among the events the client has cached for the room, oldest first,
// without those a cached redaction removed; no request to the server.
boost::asio::awaitable<Expected<std::vector<std::string>, rpc::CoreError>> recent_user_messages(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string user_id);

// Redacts every event (all ids are checked first), at most `kRedactionsInFlight` at a time;
// answers the first failure in list order, and the others stay done.
inline constexpr std::size_t kRedactionsInFlight = 6;
boost::asio::awaitable<rooms::CoreResult> redact_events(std::shared_ptr<sdk::client::Client> client,
                                                        std::string room_id,
                                                        std::vector<std::string> event_ids,
                                                        std::optional<std::string> reason);

}  // namespace halvorsine::room_admin
