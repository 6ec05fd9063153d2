#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::http {

// The logger "halvorsine_sdk::http". It sees method, path without query, status and duration,
// at debug level, and never a header, a query, a token, a password or a body.
spdlog::logger& http_log();

}  // namespace halvorsine::sdk::http
