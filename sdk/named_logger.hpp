#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace halvorsine::sdk {

// The process's logger of that name, made on its first use (writing to standard error) unless
// the application registered one already. Safe from any thread, also for two modules that
// share a name.
std::shared_ptr<spdlog::logger> named_logger(const std::string& name);

}  // namespace halvorsine::sdk
