#pragma once

#include "sdk/api/api_client.hpp"
#include "sdk/api/api_path.hpp"

namespace halvorsine::sdk::api {

// GET on an endpoint that some servers offer only under its unstable name: `stable` first, and
// `unstable` when the server does not know the stable path (M_UNRECOGNIZED, or 404 or 405
// without a Matrix error body). Every other answer of the stable path is the answer.
ApiClient::JsonResult get_with_unstable_fallback(const ApiClient& api, ApiPath stable,
                                                 ApiPath unstable);

}  // namespace halvorsine::sdk::api
