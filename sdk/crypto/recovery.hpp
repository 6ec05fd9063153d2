#pragma once

#include <string>

#include "sdk/error.hpp"

namespace halvorsine::sdk::crypto {

// Why a recovery operation failed: the text given does not open the account's secret storage
// (neither its recovery key nor its passphrase), or another failure with its own text.
struct RecoveryFailure {
  bool wrong_key = false;
  Error error = Error::local("the recovery key or passphrase is wrong");
};

// The text a failure shows when the server already holds a key backup that is not this
// device's and that setting recovery up may not replace.
inline constexpr const char* kBackupExistsText =
    "A backup already exists on the homeserver and the method does not allow to overwrite it";

// The text of a failure when the account has no secret storage key to open.
inline constexpr const char* kNoSecretStorageText =
    "The info about the secret key could not have been found in the account data of the user";

}  // namespace halvorsine::sdk::crypto
