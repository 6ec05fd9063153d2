#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One device of the signed-in account.
struct DeviceInfo {
  std::string device_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> last_seen_ip{};
  std::optional<std::uint64_t> last_seen_ts{};
  // It is this device.
  bool is_current = false;
  bool is_verified = false;
  // The account's own identity has signed the device.
  bool cross_signed_by_owner = false;
};

void write_json(JsonWriter& writer, const DeviceInfo& device);

}  // namespace halvorsine::records
