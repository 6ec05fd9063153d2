/*
 * Builds the logger on the first call and returns the same one afterwards.
 */
#include "core/spaces/spaces_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::spaces {

spdlog::logger& spaces_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::spaces");
  return *logger;
}

}  // namespace halvorsine::spaces
