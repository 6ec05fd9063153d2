#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/calls/call_session.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::calls {

// The engine of a joined call: once a second it keeps the membership and its delayed leave
// alive, it follows the room's call members (sending the list whenever it changes), hands the
// media keys around in an encrypted room (the own key to the others' devices, theirs to the
// page), reports an unanswered ring, and on a failure that cannot be mended ends the membership and
// sends a fatal error. It ends when the session is left, or when the page cancels it (the delayed
// leave then empties the membership unless another run takes over).
boost::asio::awaitable<void> run_call_session(std::shared_ptr<CallSession> session,
                                              rpc::Listener listener);

// Whether the room is encrypted; false when that is not known.
bool call_room_encrypted(const CallSession& session);

}  // namespace halvorsine::calls
