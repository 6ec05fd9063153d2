/*
 * Declares the calls by which a verification is requested on a client and then driven on the flow
 * that comes back. A request yields a shared `VerificationFlow`, which the flow calls take as
 * their argument; those report only success or an error. The functions take their arguments by
 * value, since an awaitable can run after the caller's own variables are gone.
 */
#pragma once

// The bodies of the verification and trust methods: starting requests (`HalvorClient`),
// driving one (`VerificationFlow`), users' identity trust, and the reset of the own identity.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/records/user_trust.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

using FlowResult = Expected<std::shared_ptr<VerificationFlow>, CoreError>;
using FlowActionResult = Expected<NullResult, CoreError>;

// The three requests differ in their target but end in the same kind of flow, so the calls that
// follow need not know how it began.
boost::asio::awaitable<FlowResult> rpc_client_request_self_verification(
    std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<FlowResult> rpc_client_request_user_verification(
    std::shared_ptr<HalvorClient> client, std::string user_id);
boost::asio::awaitable<FlowResult> rpc_client_request_device_verification(
    std::shared_ptr<HalvorClient> client, std::string device_id);

boost::asio::awaitable<Expected<records::UserTrust, CoreError>> rpc_client_user_trust(
    std::shared_ptr<HalvorClient> client, std::string user_id);
// Success carries no trust value; a caller that wants to show the trust afterwards asks
// `rpc_client_user_trust` again.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_acknowledge_identity(
    std::shared_ptr<HalvorClient> client, std::string user_id);

// `listener` receives the approval address of an OAuth account, once; it is no subscription.
boost::asio::awaitable<Expected<records::UiaOutcome, CoreError>>
rpc_client_reset_identity_with_auth(std::shared_ptr<HalvorClient> client,
                                    std::optional<records::UiaAuth> auth, Listener listener);
// The only error it returns is that of a client without state.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_cancel_identity_reset(
    std::shared_ptr<HalvorClient> client);

// Each flow call performs a single action, and shares ownership of the flow until that action has
// ended.
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_accept(
    std::shared_ptr<VerificationFlow> flow);
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_start_sas(
    std::shared_ptr<VerificationFlow> flow);
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_accept_sas(
    std::shared_ptr<VerificationFlow> flow);
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_confirm(
    std::shared_ptr<VerificationFlow> flow);
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_mismatch(
    std::shared_ptr<VerificationFlow> flow);
boost::asio::awaitable<FlowActionResult> rpc_verification_flow_cancel(
    std::shared_ptr<VerificationFlow> flow);

}  // namespace halvorsine::rpc
