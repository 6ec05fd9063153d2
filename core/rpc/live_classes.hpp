#pragma once

// The six classes of live objects the page holds by handle, under their wire names, as the
// method list names them.

#include "core/auth/pending_login.hpp"
#include "core/calls/call_session.hpp"
#include "core/client/halvor_client.hpp"
#include "core/encryption/verification_flow.hpp"
#include "core/qr_login/qr_login_control.hpp"
#include "core/timeline/room_timeline.hpp"

namespace halvorsine::rpc {

using auth::PendingLogin;
using calls::CallSession;
using client::HalvorClient;
using encryption::VerificationFlow;
using qr_login::QrLoginControl;
using timeline::RoomTimeline;

}  // namespace halvorsine::rpc
