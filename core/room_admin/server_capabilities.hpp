#pragma once

// What the homeserver offers: its capabilities document with the largest upload, and the
// versions and unstable features it announces.

#include <array>
#include <boost/asio/awaitable.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/server_capabilities.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// The record from a capabilities object (the Matrix defaults for what it leaves out); the
// room versions in numeric order of their ids, then the other ids in text order.
records::ServerCapabilities capabilities_from_json(const records::JsonValue& capabilities);

// "v1.1" … "v1.19" for each recognised version, ascending; legacy and unknown texts left out.
std::vector<std::string> recognised_versions(const std::vector<std::string>& versions);

// The capabilities are asked for on every call; an unknown upload size is null.
boost::asio::awaitable<Expected<records::ServerCapabilities, rpc::CoreError>> server_capabilities(
    std::shared_ptr<sdk::client::Client> client);

boost::asio::awaitable<Expected<records::ServerFeatures, rpc::CoreError>> server_features(
    std::shared_ptr<sdk::client::Client> client);

}  // namespace halvorsine::room_admin
