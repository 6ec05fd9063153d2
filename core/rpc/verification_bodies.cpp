/*
 * Carries the verification and trust calls of the RPC layer to the encryption and trust modules. A
 * call on a client first asks it for its state and, when there is none, ends with that error
 * before the module is reached. A call on a flow goes through one shared helper and differs from
 * its siblings only in the action it passes. Errors are handed on unchanged, and calls without a
 * value to report answer `NullResult`.
 */
#include "core/rpc/verification_bodies.hpp"

#include "core/encryption/verification.hpp"
#include "core/trust/identity_reset.hpp"
#include "core/trust/identity_trust.hpp"

namespace halvorsine::rpc {
namespace {

using encryption::FlowAction;

// The coroutine takes its own share of the flow by value, because the caller's parameter is gone
// by the time the action runs. A success value is dropped and answered as `NullResult`; an error
// passes through.
boost::asio::awaitable<FlowActionResult> flow_action(std::shared_ptr<VerificationFlow> flow,
                                                     FlowAction action) {
  auto done = co_await encryption::run_flow_action(std::move(flow), action);
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<FlowResult> rpc_client_request_self_verification(
    std::shared_ptr<HalvorClient> client) {
  // The handle stays in this coroutine's frame across the `co_await` below, which matters because
  // the request is given only a reference to the state.
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::request_self_verification(**state);
}

boost::asio::awaitable<FlowResult> rpc_client_request_user_verification(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::request_user_verification(**state, std::move(user_id));
}

boost::asio::awaitable<FlowResult> rpc_client_request_device_verification(
    std::shared_ptr<HalvorClient> client, std::string device_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::request_device_verification(**state, std::move(device_id));
}

boost::asio::awaitable<Expected<records::UserTrust, CoreError>> rpc_client_user_trust(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await trust::user_trust(**state, std::move(user_id));
}

boost::asio::awaitable<Expected<records::UiaOutcome, CoreError>>
rpc_client_reset_identity_with_auth(std::shared_ptr<HalvorClient> client,
                                    std::optional<records::UiaAuth> auth, Listener listener) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The address leaves as an event while the reset is still running; the `UiaOutcome` answers the
  // call itself. The lambda holds its own copy of the listener, so it can be moved into the reset.
  // The state goes in as a handle here, not as a reference.
  auto send_url = [listener](std::string url) { emit_event(listener, url); };
  co_return co_await trust::reset_identity_with_auth(std::move(*state), std::move(auth),
                                                     std::move(send_url));
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_cancel_identity_reset(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Nothing is awaited or read back, so the answer is the same whether or not a reset was pending.
  trust::cancel_pending_identity_reset(**state);
  co_return NullResult{};
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_acknowledge_identity(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto done = co_await trust::acknowledge_identity(**state, std::move(user_id));
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}
#pragma GCC diagnostic pop

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_accept(
    std::shared_ptr<VerificationFlow> flow) {
  // Not a coroutine itself: it hands the helper's awaitable straight to the caller, and the action
  // starts once that is awaited.
  return flow_action(std::move(flow), FlowAction::accept);
}

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_start_sas(
    std::shared_ptr<VerificationFlow> flow) {
  return flow_action(std::move(flow), FlowAction::start_sas);
}

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_accept_sas(
    std::shared_ptr<VerificationFlow> flow) {
  return flow_action(std::move(flow), FlowAction::accept_sas);
}

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_confirm(
    std::shared_ptr<VerificationFlow> flow) {
  return flow_action(std::move(flow), FlowAction::confirm);
}

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_mismatch(
    std::shared_ptr<VerificationFlow> flow) {
  return flow_action(std::move(flow), FlowAction::mismatch);
}

boost::asio::awaitable<FlowActionResult> rpc_verification_flow_cancel(
    std::shared_ptr<VerificationFlow> flow) {
  return flow_action(std::move(flow), FlowAction::cancel);
}

}  // namespace halvorsine::rpc
