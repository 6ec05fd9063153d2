#pragma once

#include <nlohmann/json_fwd.hpp>

#include "core/rpc/core_error.hpp"
#include "sdk/api/uia_auth_data.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Reads a JSON authentication object ("type", optional "session", the stage's own members) as
// the authentication data of a request. Data the reader refuses is `sdk` with its description.
Expected<sdk::api::UiaAuthData, rpc::CoreError> uia_auth_to_json(nlohmann::json value);

}  // namespace halvorsine::account
