#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "core/calls/call_members.hpp"
#include "core/calls/call_session.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// When the membership is next renewed: created + min(expiry, 1 hour) × send count − 5 s.
std::uint64_t renewal_deadline(const CallSessionState& state);

// Records a fresh send of the membership (by the join or by a rejoin) at `now`.
void record_fresh_membership(CallSessionState& state, std::string event_id, std::uint64_t now);

// One pass of upkeep: a due membership step, else the delayed leave's restart and the
// membership's renewal when due. Answers the text of a failure that ends the call.
boost::asio::awaitable<std::optional<std::string>> membership_tick(const CallSession& session,
                                                                   std::uint64_t now);

// Takes in a freshly read member list: notes the own membership, or starts joining again when
// it has vanished.
void update_own_membership(const CallSession& session, const CallMembers& members,
                           std::uint64_t now);

// Ends the membership: the delayed leave is sent now, or the empty membership written. Answers
// the failure of that direct write. Nothing is done when the session had ended already.
boost::asio::awaitable<Expected<Unit, sdk::Error>> end_membership(const CallSession& session);

}  // namespace halvorsine::calls
