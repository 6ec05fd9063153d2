#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/client_builder.hpp"
#include "sdk/client/encryption_settings.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

using SdkClient = std::shared_ptr<sdk::client::Client>;

// A builder with the environment's settings (data directory, discovery) and nothing else: what
// throw-away clients are built from.
sdk::client::ClientBuilder new_client_builder(boost::asio::any_io_executor executor);

// Builds the account's client for `homeserver` (a server name or a homeserver URL, passed as
// given) over the store of `store`. Any failure is `homeserver`.
boost::asio::awaitable<Expected<SdkClient, rpc::CoreError>> build_client(
    std::string homeserver, records::StoreConfig store);

// Builds the account's client from a builder that already has its homeserver: automatic token
// refresh, the account's encryption settings, and the store of `store`. Any failure is
// `homeserver`.
boost::asio::awaitable<Expected<SdkClient, rpc::CoreError>> build_client_with_store(
    sdk::client::ClientBuilder builder, records::StoreConfig store);

// The encryption settings every account gets; `excludeInsecureDevices` changes both trust
// settings, never only one.
sdk::client::EncryptionSettings encryption_settings_for(const records::StoreConfig& store);

}  // namespace halvorsine::client
