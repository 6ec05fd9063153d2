#pragma once

// The users the signed-in user ignores: the account data "m.ignored_user_list", whose
// "ignored_users" object has one key per ignored user id.

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// Adds the user to the list and writes the whole list back (also when the user was listed).
// The own user cannot be ignored.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> ignore_user(
    const sdk::client::Client& client, const std::string& user_id);

// Removes the user from the list; writes only when the user was listed.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> unignore_user(
    const sdk::client::Client& client, const std::string& user_id);

}  // namespace halvorsine::profile
