#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "sdk/error.hpp"

namespace halvorsine::sdk::api {

// Gives authenticated requests their access token, and renews the token when the homeserver
// refuses it. Shared by every request of one client, from any thread.
class Authenticator {
 public:
  virtual ~Authenticator() = default;

  // The token for the next request, or none when signed out. May renew the token first when it
  // is about to expire.
  virtual boost::asio::awaitable<std::optional<std::string>> access_token() = 0;

  // What came of renewing a refused token: the token to send the request once more with; else
  // the passing failure that kept the renewal from working out this time (the request's answer,
  // so that its caller tries again later); else nothing, and the refusal is the answer.
  struct Renewal {
    std::optional<std::string> token;
    std::optional<Error> passing_failure;
  };

  // The homeserver refused `rejected` with M_UNKNOWN_TOKEN (`refusal`).
  virtual boost::asio::awaitable<Renewal> renew_after_refusal(std::string rejected,
                                                              MatrixErrorResponse refusal) = 0;
};

}  // namespace halvorsine::sdk::api
