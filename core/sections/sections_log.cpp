/*
 * Fetches the named logger once, on first use, and returns that same one afterwards.
 */
#include "core/sections/sections_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sections {

spdlog::logger& sections_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::sections");
  return *logger;
}

}  // namespace halvorsine::sections
