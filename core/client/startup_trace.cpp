#include "core/client/startup_trace.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace halvorsine::client {
namespace {

// When the process started, in seconds since boot: the kernel's start time of the process (in
// clock ticks, field 22 of /proc/self/stat; the name in parentheses may hold spaces, so the
// fields are counted after its closing parenthesis). Zero when it cannot be read.
double process_started_since_boot() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos)
    return 0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  // The state is field 3; the start time is field 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22)
      return std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

double seconds_since_boot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool startup_trace_enabled() {
  static const bool enabled = std::getenv("HALVORSINE_STARTUP_TRACE") != nullptr;
  return enabled;
}

void startup_step(std::string_view step) {
  if (!startup_trace_enabled())
    return;
  static const double started = process_started_since_boot();
  const double since_start_ms = (seconds_since_boot() - started) * 1000.0;
  const auto wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  std::fprintf(stderr, "halvorsine startup: +%.1f @%lld %.*s\n", since_start_ms,
               static_cast<long long>(wall_ms), static_cast<int>(step.size()), step.data());
}

}  // namespace halvorsine::client
