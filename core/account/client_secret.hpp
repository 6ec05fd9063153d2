#pragma once

#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Checks `text` as the client secret of an e-mail or phone-number validation; a malformed one
// is `invalidId` naming the rule.
Expected<std::string, rpc::CoreError> parse_client_secret(std::string text);

// Checks `text` as the validation session id (`sid`) the server answered for a validation: the
// same characters and length as a client secret.
Expected<std::string, rpc::CoreError> parse_validation_session_id(std::string text);

}  // namespace halvorsine::account
