#include "core/rpc/encryption_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/encryption/encryption_status.hpp"
#include "core/encryption/own_devices.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/crypto/encrypted_media.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::EncryptionStatus, CoreError>> rpc_client_encryption_status(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::compute_encryption_status(**state);
}

boost::asio::awaitable<Expected<std::vector<records::DeviceInfo>, CoreError>> rpc_client_devices(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::own_devices(**state);
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_rename_device(
    std::shared_ptr<HalvorClient> client, std::string device_id, std::string name) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto renamed = co_await encryption::rename_device(**state, std::move(device_id), std::move(name));
  if (!renamed)
    co_return unexpected(std::move(renamed.error()));
  co_return NullResult{};
}

boost::asio::awaitable<Expected<records::SharedJson, CoreError>> rpc_client_upload_encrypted_media(
    std::shared_ptr<HalvorClient> client, Blob data) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto uploaded = co_await sdk::crypto::upload_encrypted_media(*(*state)->client, std::move(data));
  // Every failure is `sdk` with the layer's text: the server's errcode does not reach the page.
  if (!uploaded)
    co_return unexpected(CoreError::sdk(uploaded.error().message()));
  co_return records::SharedJson(records::JsonValue::parse(*uploaded));
}

// A source with `file` is encrypted and comes back whole and decrypted; a plain `url` is a
// scaled server thumbnail when both sizes are given, else the whole file.
boost::asio::awaitable<Expected<Blob, CoreError>> rpc_client_media(
    std::shared_ptr<HalvorClient> client, records::SharedJson source,
    std::optional<std::uint32_t> width, std::optional<std::uint32_t> height) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  const auto& value = *source;
  auto& sdk_client = *(*state)->client;
  if (value.is_object() && value.contains("file")) {
    auto plain = co_await sdk::crypto::download_encrypted_media(sdk_client, value["file"]);
    if (!plain)
      co_return unexpected(core_error_from_sdk(plain.error()));
    co_return std::move(*plain);
  }
  const auto url = value.is_object() ? value.find("url") : value.end();
  if (!value.is_object() || url == value.end() || !url->is_string())
    co_return unexpected(CoreError::invalid_id("media source: missing field `url`"));
  std::optional<sdk::crypto::Thumbnail> thumbnail;
  if (width && height)
    thumbnail = sdk::crypto::Thumbnail{*width, *height, false};
  auto bytes = co_await sdk::crypto::download_media(sdk_client, url->get<std::string>(), thumbnail);
  if (!bytes)
    co_return unexpected(core_error_from_sdk(bytes.error()));
  co_return Blob(bytes->begin(), bytes->end());
}

}  // namespace halvorsine::rpc
