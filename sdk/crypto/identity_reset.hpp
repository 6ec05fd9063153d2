#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api/uia_auth_data.hpp"
#include "sdk/crypto/request_lock.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::crypto {

class Encryption;

// While the server waits for the user (an approval in the browser, a stage finished on the
// server's own page), the upload of the new keys is tried again this often, for this long.
inline constexpr std::chrono::milliseconds kIdentityUploadRetry{500};
inline constexpr std::chrono::seconds kIdentityUploadBound{120};

// The text of a reset whose upload the server did not accept in time.
inline constexpr const char* kIdentityUploadTimedOut = "timed out";

// A new cross-signing identity that this device made and the server has not accepted yet (see
// `Encryption::start_identity_reset`). Until the upload goes through nothing else changes: the
// key backup stays as it is, and dropping the reset unaccepted puts the identity held before
// back on this device. It holds the account's recovery turn while it lives.
class IdentityReset {
 public:
  IdentityReset(std::shared_ptr<Encryption> encryption, RequestLock::Guard one_at_a_time,
                std::string signing_keys_request, std::string signatures_request);
  ~IdentityReset();
  IdentityReset(const IdentityReset&) = delete;
  IdentityReset& operator=(const IdentityReset&) = delete;

  // Sends the upload of the new keys once, with `auth` or without. Once the server accepts it,
  // the signatures follow and the key backup is replaced by a new one under a new key; a
  // failure of those later steps is logged, the reset itself stands.
  boost::asio::awaitable<Expected<Unit, Error>> upload(std::optional<api::UiaAuthData> auth);

  // Sends the upload until the server accepts it: a challenge that names no failed stage (the
  // user has not finished yet), or any challenge while `awaiting_approval`, is tried again
  // after `kIdentityUploadRetry`, up to `kIdentityUploadBound` in all (then "timed out"); any
  // other failure ends it.
  boost::asio::awaitable<Expected<Unit, Error>> upload_until_accepted(
      std::optional<api::UiaAuthData> auth, bool awaiting_approval);

  bool accepted() const { return accepted_; }

 private:
  boost::asio::awaitable<void> publish_the_rest();

  const std::shared_ptr<Encryption> encryption_;
  RequestLock::Guard one_at_a_time_;
  const std::string signing_keys_request_;
  const std::string signatures_request_;
  bool accepted_ = false;
};

}  // namespace halvorsine::sdk::crypto
