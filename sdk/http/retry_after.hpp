#pragma once

#include <chrono>
#include <optional>

#include "sdk/http/response.hpp"

namespace halvorsine::sdk::http {

// How long a rate-limited answer asks the client to wait: `retry_after_ms` of a Matrix error
// body, else a `Retry-After` header in seconds. None when the answer says neither.
std::optional<std::chrono::milliseconds> retry_after(const Response& response);

}  // namespace halvorsine::sdk::http
