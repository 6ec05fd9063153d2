#include "core/client/store_release.hpp"

#include <filesystem>
#include <system_error>

#include "core/client/client_environment.hpp"
#include "sdk/client/store_release.hpp"
#include "sdk/store/store_location.hpp"
#include "sdk/store/store_lock.hpp"

namespace halvorsine::client {

bool release_store(std::string_view location, std::chrono::milliseconds patience) {
  if (!sdk::store::check_store_location(location))
    return true;  // no client can hold a store there
  std::error_code error;
  const auto data = std::filesystem::canonical(data_directory(), error);
  if (error)
    return true;  // no data directory, no stores
  const auto directory = data / location;
  if (!sdk::client::release_store(directory, patience))
    return false;
  // The clients known to hold it let go; whatever else still has it open (a client whose
  // release timed out before, another process) keeps its lock. A free store takes the lock.
  if (!std::filesystem::exists(directory, error))
    return true;
  auto lock = sdk::store::StoreLock::acquire(directory, std::string(location));
  return lock || !lock.error().in_use;
}

}  // namespace halvorsine::client
