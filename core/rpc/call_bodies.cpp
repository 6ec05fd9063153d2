/*
 * Answers the call-related requests made on a client or on a running call session; besides
 * preparing arguments and shaping results, it leaves the work to the `calls` functions. The client
 * functions obtain an `SdkClient` through `sdk_client_of` and pass a failure on unchanged, while
 * the asynchronous session functions ask the session for its client and answer `not_signed_in`
 * when there is none. Clients and sessions come in as shared pointers by value, so a suspended
 * coroutine keeps its object alive until it finishes.
 */
#include "core/rpc/call_bodies.hpp"

#include "core/calls/call_members.hpp"
#include "core/calls/call_membership.hpp"
#include "core/calls/call_service_discovery.hpp"
#include "core/calls/call_session_actions.hpp"
#include "core/calls/call_session_task.hpp"
#include "core/calls/incoming_calls.hpp"
#include "core/calls/join_call.hpp"
#include "core/calls/membership_upkeep.hpp"
#include "core/calls/sfu_token.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::rpc {

CallAnswer<std::optional<std::string>> rpc_client_rtc_service_url(
    std::shared_ptr<HalvorClient> client) {
  // Resolved before anything is awaited, so a failure here ends the request without starting any
  // call work. The other client coroutines below follow the same order.
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await calls::lookup_call_service_url(std::move(*sdk));
}

CallAnswer<bool> rpc_client_rtc_supported(std::shared_ptr<HalvorClient> client) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await calls::rtc_supported(std::move(*sdk));
}

CallAnswer<std::vector<records::CallMember>> rpc_client_call_members(
    std::shared_ptr<HalvorClient> client, std::string room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await calls::own_call_members(std::move(*sdk), std::move(room_id));
}

CallAnswer<records::SfuConfig> rpc_client_sfu_config(std::shared_ptr<HalvorClient> client,
                                                     std::string room_id, std::string service_url) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await calls::client_sfu_config(std::move(*sdk), std::move(room_id),
                                              std::move(service_url));
}

CallAnswer<std::shared_ptr<CallSession>> rpc_client_join_call(
    std::shared_ptr<HalvorClient> client, std::string room_id, bool video, bool ring,
    std::optional<std::string> service_url) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await calls::join_call(std::move(*sdk), std::move(room_id), video, ring,
                                      std::move(service_url));
}

NullOutcome rpc_client_decline_call(std::shared_ptr<HalvorClient> client, std::string room_id,
                                    std::string event_id) {
  // The closure owns both ids because this function is not a coroutine: its parameters are gone
  // once it has returned the awaitable. `mutable` lets the body move the ids out, so the closure
  // can be run only once with them intact.
  auto decline = [room_id = std::move(room_id),
                  event_id = std::move(event_id)](SdkClient sdk) mutable {
    return calls::decline_call(std::move(sdk), std::move(room_id), std::move(event_id));
  };
  return null_after(std::move(client), std::move(decline));
}

CallAnswer<records::SfuConfig> rpc_call_session_sfu_config(std::shared_ptr<CallSession> call,
                                                           std::string service_url,
                                                           bool is_publisher) {
  // Must come first, since the client pointer is dereferenced below for the homeserver. Nothing
  // suspends between this check and the final fetch.
  if (!call->client())
    co_return unexpected(CoreError::not_signed_in());
  const auto& facts = call->facts();
  calls::SfuTokenRequest request;
  request.service_url = calls::normalize_service_url(service_url);
  request.room_id = facts.room_id;
  request.user_id = facts.user_id;
  request.device_id = facts.device_id;
  request.membership_id = facts.membership_id;
  request.publisher = is_publisher;
  // The lambda returns by value, so the id is copied out and no reference into the session state
  // outlives the access.
  const auto delay_id =
      call->with_state([](calls::CallSessionState& state) { return state.delay_id; });
  // Both conditions are needed: without the publisher role or without a delay id, `delayed_leave`
  // keeps its default and the token request carries no leave details.
  if (is_publisher && delay_id) {
    auto homeserver = call->client()->homeserver().as_string();
    // Strips all trailing slashes, so a base ending in `//` loses both. The empty check keeps
    // `back()` from being called on an empty string, which is undefined, when the text consists of
    // slashes alone.
    while (!homeserver.empty() && homeserver.back() == '/')
      homeserver.pop_back();
    request.delayed_leave = calls::DelayedLeaveInfo{*delay_id, calls::kLeaveTimeoutMs, homeserver};
  }
  co_return co_await calls::fetch_sfu_config(call->client(), std::move(request));
}

bool rpc_call_session_encrypted(std::shared_ptr<CallSession> call) {
  // Answered synchronously and as a plain bool: there is no sign-in check and no way to report an
  // error.
  return calls::call_room_encrypted(*call);
}

NullOutcome rpc_call_session_leave(std::shared_ptr<CallSession> call) {
  if (!call->client())
    co_return unexpected(CoreError::not_signed_in());
  // This step fails with an SDK error, not a `CoreError`, hence the explicit conversion below.
  auto done = co_await calls::end_membership(*call);
  if (!done)
    co_return unexpected(core_error_from_sdk(done.error()));
  co_return NullResult{};
}

NullOutcome rpc_call_session_send_reaction(std::shared_ptr<CallSession> call, std::string emoji,
                                           std::string name) {
  if (!call->client())
    co_return unexpected(CoreError::not_signed_in());
  auto sent = co_await calls::send_call_reaction(*call, std::move(emoji), std::move(name));
  co_return null_unless_failed(std::move(sent));
}

CallAnswer<bool> rpc_call_session_ring_again(std::shared_ptr<CallSession> call) {
  if (!call->client())
    co_return unexpected(CoreError::not_signed_in());
  co_return co_await calls::ring_again(*call);
}

NullOutcome rpc_call_session_set_hand_raised(std::shared_ptr<CallSession> call, bool raised) {
  if (!call->client())
    co_return unexpected(CoreError::not_signed_in());
  auto done = co_await calls::set_hand_raised(*call, raised);
  co_return null_unless_failed(std::move(done));
}

}  // namespace halvorsine::rpc
