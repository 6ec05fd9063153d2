#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/send_queue/outgoing_event.hpp"

namespace halvorsine::sdk::send_queue {

// PUT /_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId} with the event's content;
// answers the event id the server gave it. A content that is not JSON is refused before any
// request.
boost::asio::awaitable<Expected<std::string, Error>> send_room_event(const api::ApiClient& api,
                                                                     const OutgoingEvent& event);

// An `m.room.redaction` whose content names the event in `redacts` (and may give a `reason`):
// PUT /_matrix/client/v3/rooms/{roomId}/redact/{eventId}/{txnId}, the only road by which a
// redaction reaches rooms of every version. Answers the redaction's event id.
boost::asio::awaitable<Expected<std::string, Error>> send_room_redaction(
    const api::ApiClient& api, const OutgoingEvent& event);

}  // namespace halvorsine::sdk::send_queue
