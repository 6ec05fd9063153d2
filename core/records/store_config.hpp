#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// Where an account's local store lives and how it is protected.
struct StoreConfig {
  // The store's directory name inside the application data directory.
  std::string location;
  // The secret that protects the store; never logged or shown.
  std::optional<std::string> passphrase;
  // Leave insecure devices out of end-to-end encryption.
  bool exclude_insecure_devices = false;

  friend bool operator==(const StoreConfig&, const StoreConfig&) = default;
};

template <>
struct RecordShape<StoreConfig> {
  static constexpr std::string_view kName = "StoreConfig";
  static constexpr auto kMembers = std::make_tuple(
      required_member("location", &StoreConfig::location),
      defaulted_member("passphrase", &StoreConfig::passphrase),
      defaulted_member("excludeInsecureDevices", &StoreConfig::exclude_insecure_devices));
  static constexpr bool kCarriesSecrets = true;
};

ReadResult<StoreConfig> decode_store_config(JsonValue value);

// Prints the configuration for logs and test failures, with the passphrase redacted.
std::ostream& operator<<(std::ostream& out, const StoreConfig& config);

}  // namespace halvorsine::records
