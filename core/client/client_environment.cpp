/*
 * Keeps the process-wide environment behind one mutex. Readers get a copy, so a later set never
 * changes what a caller already holds.
 */
#include "core/client/client_environment.hpp"

#include <mutex>

namespace halvorsine::client {
namespace {

struct Current {
  std::mutex mutex;
  ClientEnvironment environment;
};

Current& current() {
  // Built on the first call, which the language makes thread-safe.
  static Current current;
  return current;
}

}  // namespace

ClientEnvironment client_environment() {
  std::lock_guard lock(current().mutex);
  return current().environment;
}

void set_client_environment(ClientEnvironment environment) {
  std::lock_guard lock(current().mutex);
  current().environment = std::move(environment);
}

std::filesystem::path data_directory() {
  auto directory = client_environment().data_directory;
  if (directory.empty())
    return std::filesystem::current_path();
  // A relative path is resolved against the current directory at each call.
  return std::filesystem::absolute(directory);
}

}  // namespace halvorsine::client
