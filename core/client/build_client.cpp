/*
 * Assembles account clients from an SDK builder. build_client starts from a builder with the
 * environment's settings, adds the homeserver and hands it to build_client_with_store, which adds
 * the rest and builds. Code that has chosen the homeserver on its own can enter at that second
 * step and gets the same refresh, encryption and store settings.
 */
#include "core/client/build_client.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/client/client_environment.hpp"
#include "core/client/store_config_for.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::client {

sdk::client::ClientBuilder new_client_builder(boost::asio::any_io_executor executor) {
  sdk::client::ClientBuilder builder(std::move(executor));
  // Set only when the environment has a locator, so that an empty one does not replace the
  // builder's own.
  if (auto locate = client_environment().discovery_locator)
    builder.discovery_locator(std::move(locate));
  return builder;
}

boost::asio::awaitable<Expected<SdkClient, rpc::CoreError>> build_client(
    std::string homeserver, records::StoreConfig store) {
  // The client is tied to the executor of the coroutine that awaits this call.
  auto builder = new_client_builder(co_await boost::asio::this_coro::executor);
  builder.server_name_or_homeserver_url(std::move(homeserver));
  co_return co_await build_client_with_store(std::move(builder), std::move(store));
}

boost::asio::awaitable<Expected<SdkClient, rpc::CoreError>> build_client_with_store(
    sdk::client::ClientBuilder builder, records::StoreConfig store) {
  builder.handle_refresh_tokens(true)
      .encryption_settings(encryption_settings_for(store))
      .store(store_config_for(store));
  auto client = co_await builder.build();
  if (!client)
    co_return unexpected(rpc::core_error_from_client_build(client.error().error));
  co_return std::move(*client);
}

sdk::client::EncryptionSettings encryption_settings_for(const records::StoreConfig& store) {
  using Settings = sdk::client::EncryptionSettings;
  Settings settings;
  settings.auto_enable_cross_signing = true;
  settings.auto_enable_backups = true;
  settings.backup_download = Settings::BackupDownload::after_decryption_failure;
  // When the flag is off, both fields keep the defaults of the settings type.
  if (store.exclude_insecure_devices) {
    settings.room_key_recipients = Settings::RoomKeyRecipients::identity_based;
    settings.decryption_trust = Settings::DecryptionTrust::cross_signed_or_legacy;
  }
  return settings;
}

}  // namespace halvorsine::client
