#include "core/client/store_release.hpp"

#include <filesystem>
#include <system_error>

#include "core/client/client_environment.hpp"
#include "sdk/client/store_release.hpp"
#include "sdk/store/store_location.hpp"

namespace halvorsine::client {

bool release_store(std::string_view location, std::chrono::milliseconds patience) {
  if (!sdk::store::check_store_location(location))
    return true;  // no client can hold a store there
  std::error_code error;
  const auto data = std::filesystem::canonical(data_directory(), error);
  if (error)
    return true;  // no data directory, no stores
  return sdk::client::release_store(data / location, patience);
}

}  // namespace halvorsine::client
