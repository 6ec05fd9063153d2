#pragma once

#include <compare>
#include <memory>
#include <string>
#include <vector>

namespace halvorsine::sdk::crypto {

// One device that a to-device message goes to.
struct DeviceAddress {
  std::string user_id;
  std::string device_id;
  friend auto operator<=>(const DeviceAddress&, const DeviceAddress&) = default;
};

// A to-device event of the application's own types that arrived Olm-encrypted. Its content
// may hold a secret: never log it.
struct DecryptedToDevice {
  std::string sender;
  std::string sender_device;  // the sending device, as the Olm decryption authenticated it
  std::string type;
  std::string content_json;
};

// The events of one sync turn; null for the nothing a follower starts with.
using DecryptedToDeviceBatch = std::shared_ptr<const std::vector<DecryptedToDevice>>;

}  // namespace halvorsine::sdk::crypto
