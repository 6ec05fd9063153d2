#pragma once

#include <boost/asio/awaitable.hpp>
#include <map>
#include <optional>
#include <string>

#include "core/calls/call_members.hpp"
#include "core/calls/call_session.hpp"
#include "core/records/call_event.hpp"
#include "core/records/json_value.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// The in-call reaction event that the other MatrixRTC clients of a call send and read.
inline constexpr std::string_view kCallReactionType = "io.element.call.reaction";
// The reaction key of a raised hand.
inline constexpr std::string_view kRaisedHandKey = "\U0001F590\uFE0F";

// Sends an in-call reaction to the own membership; nothing before the membership is known.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_call_reaction(
    const CallSession& session, std::string emoji, std::string name);

// Rings once more when nobody but the own user's devices is in the call; answers whether it
// rang.
boost::asio::awaitable<Expected<bool, rpc::CoreError>> ring_again(const CallSession& session);

// Raises the hand with a reaction to the own membership, or lowers it by redacting that
// reaction; does nothing when it is already so.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_hand_raised(const CallSession& session,
                                                                       bool raised);

// Hand-raise reaction event id → identity of the member whose hand it raised.
using RaisedHands = std::map<std::string, std::string>;

// The call event a room event makes: an in-call reaction or a raised hand of a current member
// (sent by that member), or the lowering of a raised hand seen in this run.
std::optional<records::CallEvent> read_call_reaction(const records::JsonValue& event,
                                                     const CallMembers& members,
                                                     RaisedHands& raised_hands);

}  // namespace halvorsine::calls
