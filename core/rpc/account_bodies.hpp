/*
 * Declares coroutines that take their arguments by value, so the strings live in the coroutine
 * frame and stay valid while a call is suspended. Each answers an `Expected`, which holds either
 * the result or a `CoreError`.
 */
#pragma once

// The bodies of the account-creation methods of `HalvorClient`, called without an object:
// registration and password reset.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_client_register(
    std::string homeserver, std::string username, std::string password, std::string device_name,
    std::optional<std::string> token, records::StoreConfig store);
// Starts a reset; the password itself is changed by `rpc_client_reset_password`.
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_request_password_reset(
    std::string homeserver, std::string email, std::string client_secret,
    std::uint32_t send_attempt);
// Comes after `rpc_client_request_password_reset`, with the same `client_secret`.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_reset_password(
    std::string homeserver, std::string new_password, std::string client_secret, std::string sid,
    bool logout_devices);

}  // namespace halvorsine::rpc
