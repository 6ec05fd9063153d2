#pragma once

// The account's e-mail addresses: listed (with the other third-party identifiers), added in
// the two steps of a validation, and removed.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/third_party_id.hpp"
#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Every identifier of the account, phone numbers included, in the server's order.
boost::asio::awaitable<Expected<std::vector<records::ThirdPartyId>, rpc::CoreError>>
email_addresses(const client::ClientState& state);

// Has the server mail a validation to `address`; answers the validation session id. Where the
// server wants the code submitted is kept with the client for the addition.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> request_email_token(
    const client::ClientState& state, std::string address, std::string client_secret,
    std::uint32_t send_attempt);

// Adds the validated address. A code (with no answer) is submitted first: to the place the
// server named, else to the homeserver's own validation page, the one its mail links to; a code
// the server refuses fails the call, while a server without such a page leaves the validation
// to the mailed link. Then the guarded addition is sent, with the answer when one is given (a
// code is then not sent again).
boost::asio::awaitable<Expected<records::UiaOutcome, rpc::CoreError>> add_email_with_auth(
    const client::ClientState& state, std::string client_secret, std::string sid,
    std::optional<std::string> code, std::optional<records::UiaAuth> answer);

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> remove_email(
    const client::ClientState& state, std::string address);

}  // namespace halvorsine::account
