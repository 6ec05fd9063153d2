/*
 * Reads single properties off live objects for the generated handlers. These bodies are plain
 * functions, not coroutines, so a handler gets their value without waiting. They use the object
 * pointer unchecked, relying on the handler's self step to have resolved it.
 */
#include "core/rpc/getters.hpp"

namespace halvorsine::rpc {

// A client made without a user id gives an empty optional, answered as `null` and not as an error.
std::optional<std::string> rpc_client_user_id(std::shared_ptr<HalvorClient> client) {
  return client->own_user_id();
}

Expected<records::Session, CoreError> rpc_client_session(std::shared_ptr<HalvorClient> client) {
  return client->session();
}

std::string rpc_verification_flow_other_user_id(std::shared_ptr<VerificationFlow> flow) {
  return flow->other_user_id();
}

bool rpc_verification_flow_is_self_verification(std::shared_ptr<VerificationFlow> flow) {
  return flow->is_self_verification();
}

std::string rpc_call_session_room_id(std::shared_ptr<CallSession> call) {
  return call->room_id();
}

std::string rpc_call_session_identity(std::shared_ptr<CallSession> call) {
  return call->identity();
}

std::string rpc_call_session_service_url(std::shared_ptr<CallSession> call) {
  return call->service_url();
}

bool rpc_call_session_rang(std::shared_ptr<CallSession> call) {
  return call->rang();
}

std::string rpc_pending_login_url(std::shared_ptr<PendingLogin> login) {
  return login->url();
}

}  // namespace halvorsine::rpc
