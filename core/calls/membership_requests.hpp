#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "core/calls/call_session.hpp"
#include "core/records/json_value.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// The clock of the calls' upkeep, in milliseconds since the Unix epoch: the system clock plus
// an offset that tests move forward to reach the hour-long periods at once.
std::uint64_t call_clock_now();
void advance_call_clock(std::chrono::milliseconds by);

// The own membership state event with `content`; answers its event id.
boost::asio::awaitable<Expected<std::string, sdk::Error>> send_membership(
    const CallSession& session, records::JsonValue content);

// Schedules the empty membership for the leave timeout from now; on success the state holds
// its delay id and the leave deadline.
boost::asio::awaitable<Expected<std::string, sdk::Error>> schedule_delayed_leave(
    const CallSession& session);

// "restart", "send" or "cancel" for a scheduled delayed leave. With a time limit the request is
// abandoned after it, as an unreachable server.
boost::asio::awaitable<Expected<Unit, sdk::Error>> update_delayed_leave(
    const CallSession& session, std::string delay_id, std::string action,
    std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace halvorsine::calls
