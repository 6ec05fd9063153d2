#pragma once

// Interactive verification: starting requests (the own other devices, one own device, another
// user in a direct chat), reporting the requests that arrive, and driving one request through
// its emoji comparison.

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/encryption/verification_flow.hpp"
#include "core/records/verification_status.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::encryption {

using FlowOutcome = Expected<std::shared_ptr<VerificationFlow>, rpc::CoreError>;

// Asks the account's other devices (to-device).
boost::asio::awaitable<FlowOutcome> request_self_verification(const client::ClientState& state);
// Asks one device of the account (to-device); `device_id` is taken as it is.
boost::asio::awaitable<FlowOutcome> request_device_verification(const client::ClientState& state,
                                                                std::string device_id);
// Asks another user in the direct chat with him, started first when there is none.
boost::asio::awaitable<FlowOutcome> request_user_verification(const client::ClientState& state,
                                                              std::string user_id);

// Calls `send` with a new flow for each request that arrives from now on (to-device or in a
// room); ends with the encryption. One that cannot start ends without a call.
boost::asio::awaitable<void> verification_requests_stream(
    std::weak_ptr<client::ClientState> state,
    std::function<void(std::shared_ptr<VerificationFlow>)> send);

// The actions on one flow.
enum class FlowAction { accept, start_sas, accept_sas, confirm, mismatch, cancel };
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> run_flow_action(
    std::shared_ptr<VerificationFlow> flow, FlowAction action);

// Sends the flow's status as it stands, then each change, until the request is done or
// cancelled (or turned into a method other than the emoji comparison).
boost::asio::awaitable<void> verification_flow_watch(
    std::shared_ptr<VerificationFlow> flow, std::function<void(records::VerificationStatus)> send);

}  // namespace halvorsine::encryption
