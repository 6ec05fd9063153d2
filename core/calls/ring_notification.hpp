#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/calls/call_session.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

inline constexpr std::string_view kRingNotificationType = "org.matrix.msc4075.rtc.notification";

// Whether the client counts the room as a direct chat.
bool is_direct_room(const sdk::client::Client& client, const std::string& room_id);

// Rings the room for the own membership event: a "ring" in a direct chat (which then waits for
// an answer), a "notification" elsewhere. The state keeps the notification's id.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_ring_notification(
    const CallSession& session, std::string membership_event_id);

}  // namespace halvorsine::calls
