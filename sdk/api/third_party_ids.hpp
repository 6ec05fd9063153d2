#pragma once

// The account's third-party identifiers (e-mail addresses, phone numbers): listed, validated,
// added and removed.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/api/uia_auth_data.hpp"

namespace halvorsine::sdk::api {

struct ThirdPartyIdAnswer {
  std::string medium;
  std::string address;
  std::uint64_t validated_at = 0;  // milliseconds since the epoch
};

// GET /_matrix/client/v3/account/3pid, in the server's order; entries without a text medium
// and address are left out.
boost::asio::awaitable<Expected<std::vector<ThirdPartyIdAnswer>, Error>> list_third_party_ids(
    const ApiClient& api);

struct EmailValidation {
  std::string sid;
  // Where the code from the mail is submitted, when the server names a place.
  std::optional<std::string> submit_url;
};

// POST /_matrix/client/v3/account/3pid/email/requestToken: the server mails a validation to
// `email` (anew only for a higher `send_attempt`). No next link, no identity server.
boost::asio::awaitable<Expected<EmailValidation, Error>> request_email_validation(
    const ApiClient& api, std::string client_secret, std::string email, std::uint32_t send_attempt);

// What became of a validation code.
enum class CodeSubmission {
  accepted,
  refused,      // the server says the code is wrong or expired
  unavailable,  // the place to submit it is unknown to the server
};

// POST {client_secret, sid, token} to the submit URL the server named. The URL must be https,
// or on the homeserver's own origin. Failures to reach it are errors.
boost::asio::awaitable<Expected<CodeSubmission, Error>> submit_code_to_url(
    const ApiClient& api, const boost::asio::any_io_executor& executor,
    const std::string& submit_url, std::string client_secret, std::string sid, std::string token);

// The homeserver's own validation page for adding an address, the one its mail links to
// (GET /_matrix/client/unstable/add_threepid/email/submit_token with the three values).
boost::asio::awaitable<Expected<CodeSubmission, Error>> submit_code_to_homeserver(
    const ApiClient& api, const std::string& client_secret, const std::string& sid,
    const std::string& token);

// POST /_matrix/client/v3/account/3pid/add: binds the validated address to the account.
boost::asio::awaitable<Expected<Unit, Error>> add_third_party_id(const ApiClient& api,
                                                                 std::string client_secret,
                                                                 std::string sid,
                                                                 std::optional<UiaAuthData> auth);

// POST /_matrix/client/v3/account/3pid/delete with medium "email"; no identity server.
boost::asio::awaitable<Expected<Unit, Error>> delete_email(const ApiClient& api,
                                                           std::string address);

}  // namespace halvorsine::sdk::api
