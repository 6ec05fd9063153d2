#include "core/client/store_release.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "core/client/client_environment.hpp"
#include "core/client/prepared_restore.hpp"
#include "sdk/client/store_release.hpp"
#include "sdk/store/store_location.hpp"
#include "sdk/store/store_lock.hpp"

namespace halvorsine::client {

namespace {
constexpr std::chrono::milliseconds kLockRetry{20};
}  // namespace

bool release_store(std::string_view location, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A restore started ahead for this store may be opening it right now: it ends first.
  const auto prepared = drop_prepared_restore(location);
  while (!prepared.expired()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kLockRetry);
  }
  if (!sdk::store::check_store_location(location))
    return true;  // no client can hold a store there
  std::error_code error;
  const auto data = std::filesystem::canonical(data_directory(), error);
  if (error)
    return true;  // no data directory, no stores
  const auto directory = data / location;
  if (!sdk::client::release_store(directory, patience))
    return false;
  // The clients known to hold it let go, but the last of them may still be closing it on
  // another thread, and whatever else has it open (a client whose release timed out before,
  // another process) keeps its lock: the store is free once its lock can be taken.
  for (;;) {
    if (!std::filesystem::exists(directory, error))
      return true;
    auto lock = sdk::store::StoreLock::acquire(directory, std::string(location));
    if (lock || !lock.error().in_use)
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kLockRetry);
  }
}

}  // namespace halvorsine::client
