#include "sdk/http/http_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::http {

spdlog::logger& http_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::http");
  return *logger;
}

}  // namespace halvorsine::sdk::http
