#pragma once

// The bodies of the property getters, which the runtime holds for the live classes. They
// answer the same values as the properties of the same names; only `HalvorClient.session`
// can fail.

#include <memory>
#include <optional>
#include <string>

#include "core/records/session.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

std::optional<std::string> rpc_client_user_id(std::shared_ptr<HalvorClient> client);
// `notSignedIn` when the client has no session.
Expected<records::Session, CoreError> rpc_client_session(std::shared_ptr<HalvorClient> client);

std::string rpc_verification_flow_other_user_id(std::shared_ptr<VerificationFlow> flow);
bool rpc_verification_flow_is_self_verification(std::shared_ptr<VerificationFlow> flow);

std::string rpc_call_session_room_id(std::shared_ptr<CallSession> call);
std::string rpc_call_session_identity(std::shared_ptr<CallSession> call);
std::string rpc_call_session_service_url(std::shared_ptr<CallSession> call);
bool rpc_call_session_rang(std::shared_ptr<CallSession> call);

std::string rpc_pending_login_url(std::shared_ptr<PendingLogin> login);

}  // namespace halvorsine::rpc
