#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::store {

// Where an account's store lives and how it is protected.
struct StoreSettings {
  // The application data directory; created if missing.
  std::filesystem::path data_directory;
  // The store's directory name inside the data directory (see `check_store_location`).
  std::string location;
  // No secret: the store is not sealed (and says so in the log).
  std::optional<StoreSecret> secret;
};

}  // namespace halvorsine::sdk::store
