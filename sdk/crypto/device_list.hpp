#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::crypto {

// One device of the account as the homeserver lists it.
struct ServerDevice {
  std::string device_id;
  std::optional<std::string> display_name;
  std::optional<std::string> last_seen_ip;
  std::optional<std::uint64_t> last_seen_ts;
  friend bool operator==(const ServerDevice&, const ServerDevice&) = default;
};

// GET /_matrix/client/v3/devices, in the server's order; entries without a device id are
// skipped.
boost::asio::awaitable<Expected<std::vector<ServerDevice>, Error>> list_devices(
    const api::ApiClient& api);

// PUT /_matrix/client/v3/devices/{deviceId} with the display name, both sent as given.
boost::asio::awaitable<Expected<Unit, Error>> rename_device(const api::ApiClient& api,
                                                            std::string device_id,
                                                            std::string display_name);

}  // namespace halvorsine::sdk::crypto
