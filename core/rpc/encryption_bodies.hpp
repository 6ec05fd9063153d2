/*
 * Declares coroutines that a generated handler can run as method bodies: the resolved client comes
 * first, then the decoded arguments in order. Each gives its value or a `CoreError`, which the
 * handler passes to the respond step. Parameters are taken by value so that the coroutine frame
 * owns them across suspensions; a reference could outlive what it refers to.
 */
#pragma once

// The bodies of the `HalvorClient` methods of the encryption module: the encryption status,
// the own devices and their names, recovery and the key backup, and encrypted media.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/device_info.hpp"
#include "core/records/encryption_status.hpp"
#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::EncryptionStatus, CoreError>> rpc_client_encryption_status(
    std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<std::vector<records::DeviceInfo>, CoreError>> rpc_client_devices(
    std::shared_ptr<HalvorClient> client);
// `NullResult` says only that the rename went through; the new name is not given back.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_rename_device(
    std::shared_ptr<HalvorClient> client, std::string device_id, std::string name);
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_enable_recovery(
    std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_reset_recovery_key(
    std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_recover(
    std::shared_ptr<HalvorClient> client, std::string recovery_key);
// A caller must keep `false` apart from an error: the error means that the question got no answer.
boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_key_backup_exists_on_server(
    std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<records::SharedJson, CoreError>> rpc_client_upload_encrypted_media(
    std::shared_ptr<HalvorClient> client, Blob data);
// Width and height are separate optionals, so either can be given without the other.
boost::asio::awaitable<Expected<Blob, CoreError>> rpc_client_media(
    std::shared_ptr<HalvorClient> client, records::SharedJson source,
    std::optional<std::uint32_t> width, std::optional<std::uint32_t> height);

}  // namespace halvorsine::rpc
