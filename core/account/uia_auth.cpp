/*
 * Hands the JSON to the reader of `UiaAuthData` and wraps the description of a refusal in an `sdk`
 * error.
 */
#include "core/account/uia_auth.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::account {

Expected<sdk::api::UiaAuthData, rpc::CoreError> uia_auth_to_json(nlohmann::json value) {
  auto data = sdk::api::UiaAuthData::read(std::move(value));
  if (!data)
    return unexpected(rpc::CoreError::sdk(std::move(data.error())));
  return std::move(*data);
}

}  // namespace halvorsine::account
