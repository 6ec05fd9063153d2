#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::timeline {
class RoomTimeline;
}

// Hands outgoing events of a timeline to the account's send queue; the call ends once the
// event is queued, and the timeline shows it as a local echo from then on.
namespace halvorsine::sending {

// Queues `content` as an event of `event_type`. On a thread timeline a content without a
// relation goes into the thread: a message with the fallback reply to the thread's newest
// event, a sticker with the thread relation only. Refusals are `sdk` errors.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_on_timeline(
    const timeline::RoomTimeline& timeline, std::string event_type, nlohmann::json content);

// Queues `content` (an `m.room.message` without relation) as a reply to `replied_event_id`,
// which is loaded first; refused when it cannot be loaded or is a state event.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_reply_on_timeline(
    const timeline::RoomTimeline& timeline, nlohmann::json content, std::string replied_event_id);

// Queues the JSON text as it is, past every placement: for edits the caller composed whole.
// Refusals carry the send queue's texts.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_raw_on_timeline(
    const timeline::RoomTimeline& timeline, std::string event_type, std::string content);

}  // namespace halvorsine::sending
