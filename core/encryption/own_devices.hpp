#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/device_info.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::encryption {

// Current device first; then devices seen at some time, the latest first; then the never seen.
// Stable: devices equal on those keys keep their order.
void sort_devices(std::vector<records::DeviceInfo>& devices);

// The account's devices: the homeserver's list joined with what the encryption knows of each.
boost::asio::awaitable<Expected<std::vector<records::DeviceInfo>, rpc::CoreError>> own_devices(
    const client::ClientState& state);

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> rename_device(
    const client::ClientState& state, std::string device_id, std::string name);

// Calls `changed` each time the signed-in user's devices change (not at first); ends with the
// encryption. A failure to start is logged and ends the stream without a call.
boost::asio::awaitable<void> own_devices_stream(std::weak_ptr<client::ClientState> state,
                                                std::function<void()> changed);

}  // namespace halvorsine::encryption
