/*
 * Declares the functions that carry out call requests, split into those that start from a client
 * and those that act on an existing `CallSession`. A session comes from `rpc_client_join_call` and
 * is then handed to the `rpc_call_session_*` functions. Apart from the encryption query, they
 * return awaitables whose failures arrive as values.
 */
#pragma once

// The bodies of the call methods of `HalvorClient` and `CallSession`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/call_member.hpp"
#include "core/records/sfu_config.hpp"
#include "core/rpc/client_of.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The result of a coroutine that yields either a `T` or a `CoreError`, so callers must test the
// answer before using its value.
template <class T>
using CallAnswer = boost::asio::awaitable<Expected<T, CoreError>>;

// The answer has two layers: an error means the lookup failed, while an empty optional is a
// successful answer without a URL.
CallAnswer<std::optional<std::string>> rpc_client_rtc_service_url(
    std::shared_ptr<HalvorClient> client);
CallAnswer<bool> rpc_client_rtc_supported(std::shared_ptr<HalvorClient> client);
CallAnswer<std::vector<records::CallMember>> rpc_client_call_members(
    std::shared_ptr<HalvorClient> client, std::string room_id);
CallAnswer<records::SfuConfig> rpc_client_sfu_config(std::shared_ptr<HalvorClient> client,
                                                     std::string room_id, std::string service_url);
CallAnswer<std::shared_ptr<CallSession>> rpc_client_join_call(
    std::shared_ptr<HalvorClient> client, std::string room_id, bool video, bool ring,
    std::optional<std::string> service_url);

NullOutcome rpc_client_decline_call(std::shared_ptr<HalvorClient> client, std::string room_id,
                                    std::string event_id);

CallAnswer<records::SfuConfig> rpc_call_session_sfu_config(std::shared_ptr<CallSession> call,
                                                           std::string service_url,
                                                           bool is_publisher);
// Not awaitable, so it can be called from plain synchronous code.
bool rpc_call_session_encrypted(std::shared_ptr<CallSession> call);
NullOutcome rpc_call_session_leave(std::shared_ptr<CallSession> call);
NullOutcome rpc_call_session_send_reaction(std::shared_ptr<CallSession> call, std::string emoji,
                                           std::string name);
CallAnswer<bool> rpc_call_session_ring_again(std::shared_ptr<CallSession> call);
NullOutcome rpc_call_session_set_hand_raised(std::shared_ptr<CallSession> call, bool raised);

}  // namespace halvorsine::rpc
