#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/calls/call_session.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// Puts the own device into the room's call: schedules the delayed leave, publishes the
// membership and rings when asked and nobody else is there. Without a service URL the
// homeserver's call service is looked up. The whole join is bounded by about a minute.
boost::asio::awaitable<Expected<std::shared_ptr<CallSession>, rpc::CoreError>> join_call(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, bool video, bool ring,
    std::optional<std::string> service_url);

}  // namespace halvorsine::calls
