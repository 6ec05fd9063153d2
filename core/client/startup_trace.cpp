/*
 * Prints the steps of a launch to standard error with the age of the process at each one.
 * startup_step asks the cached environment switch first, then subtracts the start time parsed from
 * /proc/self/stat from a fresh clock reading. Both values count from boot, so their difference is
 * the time since the process started, not since the first step.
 */
#include "core/client/startup_trace.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace halvorsine::client {
namespace {

// When the process started, in seconds since boot; zero when that cannot be read.
double process_started_since_boot() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto ticks = start_ticks_from_stat(text);
  // Ticks become seconds through the system's tick rate: 424242 ticks at 100 per second are
  // 4242.42 s.
  return ticks ? static_cast<double>(*ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
}

double seconds_since_boot() {
  timespec now{};
  // The boot clock also counts time spent suspended, as the start time in stat does; a clock that
  // stops in suspend would give ages too small.
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

std::optional<unsigned long long> start_ticks_from_stat(std::string_view stat) {
  // Searching from the end finds the parenthesis that closes the name, even when the name holds
  // some itself.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string_view::npos)
    return std::nullopt;
  std::istringstream fields(std::string(stat.substr(name_end + 1)));
  std::string field;
  // The fields after the name start with the state, field 3.
  for (int index = 3; fields >> field; ++index) {
    if (index < 22)
      continue;
    // std::stoull alone would take "12x" as 12 and accept a minus sign, so anything but digits is
    // refused first.
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoull(field);
  }
  return std::nullopt;
}

bool startup_trace_enabled() {
  static const bool enabled = std::getenv("HALVORSINE_STARTUP_TRACE") != nullptr;
  return enabled;
}

void startup_step(std::string_view step) {
  if (!startup_trace_enabled())
    return;
  // Read once, at the first step that is traced. If it cannot be read it is zero, and the steps
  // then show the time since boot.
  static const double started = process_started_since_boot();
  const double since_start_ms = (seconds_since_boot() - started) * 1000.0;
  const auto wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "halvorsine startup: +%.1f @%lld %.*s\n", since_start_ms,
               static_cast<long long>(wall_ms), static_cast<int>(step.size()), step.data());
}

}  // namespace halvorsine::client
