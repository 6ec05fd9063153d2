/*
 * Checks both strings against the same rule and hands the text back unchanged, or an invalidId
 * error.
 */
#include "core/account/client_secret.hpp"

#include "sdk/api/client_secret.hpp"

namespace halvorsine::account {

Expected<std::string, rpc::CoreError> parse_client_secret(std::string text) {
  if (!sdk::api::is_client_secret(text))
    return unexpected(rpc::CoreError::invalid_id(std::string(sdk::api::kClientSecretRule)));
  return text;
}

Expected<std::string, rpc::CoreError> parse_validation_session_id(std::string text) {
  // The message names the session id, so a caller passing both strings can tell which was refused.
  if (!sdk::api::is_client_secret(text))
    return unexpected(rpc::CoreError::invalid_id(
        "a validation session id is 1 to 255 characters of A-Z, a-z, 0-9, '.', '=', '_' and '-'"));
  return text;
}

}  // namespace halvorsine::account
