/*
 * Runs the client's encryption requests against its account state. Each body first asks the client
 * for its state and answers that error at once, before any other work starts. Otherwise it awaits
 * one operation of the `encryption`, `timeline` or `sdk::crypto` code and hands on its value or
 * error. The bodies keep nothing between calls; what they share is the state that the client gives
 * them.
 */
#include "core/rpc/encryption_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/encryption/encryption_status.hpp"
#include "core/encryption/own_devices.hpp"
#include "core/encryption/recovery.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/media_download.hpp"
#include "sdk/crypto/encrypted_media.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::EncryptionStatus, CoreError>> rpc_client_encryption_status(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  // The check has to come before `**state`, which opens the `Expected` and then the pointer inside
  // it. The local `state` stays in the coroutine frame until the awaited call has finished.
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
  // The outcome is kept in a local because a success is answered as `NullResult`, whatever the
  // call gave; only its error is carried over.
  auto renamed = co_await encryption::rename_device(**state, std::move(device_id), std::move(name));
  if (!renamed)
    co_return unexpected(std::move(renamed.error()));
  co_return NullResult{};
}

boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_enable_recovery(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The string comes straight from `enable_recovery`; nothing is stored or logged here, so the
  // answer is the one place this body passes it to.
  co_return co_await encryption::enable_recovery(**state);
}

boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_reset_recovery_key(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await encryption::reset_recovery_key(**state);
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_recover(
    std::shared_ptr<HalvorClient> client, std::string recovery_key) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The key is moved into the call, so this body has no usable copy afterwards. A failure keeps
  // the error that `recover` chose, which lets a wrong key stay distinct from other failures.
  auto recovered = co_await encryption::recover(**state, std::move(recovery_key));
  if (!recovered)
    co_return unexpected(std::move(recovered.error()));
  co_return NullResult{};
}

boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_key_backup_exists_on_server(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Both outcomes of the lookup are successes here: `false` is a value, and a lookup that fails is
  // an error instead.
  co_return co_await encryption::key_backup_exists_on_server(**state);
}

boost::asio::awaitable<Expected<records::SharedJson, CoreError>> rpc_client_upload_encrypted_media(
    std::shared_ptr<HalvorClient> client, Blob data) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Unlike the `encryption` calls, this one takes the Matrix client held in the state, not the
  // state itself. Its error is not passed on as it is but rebuilt as a `CoreError` below.
  auto uploaded = co_await sdk::crypto::upload_encrypted_media(*(*state)->client, std::move(data));
  // Every failure is `sdk` with the layer's text: the server's errcode does not reach the page.
  if (!uploaded)
    co_return unexpected(CoreError::sdk(uploaded.error().message()));
  // The upload gives its description as JSON text; parsing it makes the result a JSON value and
  // not a string with JSON inside.
  co_return records::SharedJson(records::JsonValue::parse(*uploaded));
}

// Through the account's media cache; see `timeline::media_of_source`.
boost::asio::awaitable<Expected<Blob, CoreError>> rpc_client_media(
    std::shared_ptr<HalvorClient> client, records::SharedJson source,
    std::optional<std::uint32_t> width, std::optional<std::uint32_t> height) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // `source` is a by-value parameter, so it stays in this frame for the whole awaited call that is
  // given `*source`.
  co_return co_await timeline::media_of_source(**state, *source, width, height);
}

}  // namespace halvorsine::rpc
