#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "sdk/client/build_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/encryption_settings.hpp"
#include "sdk/client/homeserver_resolution.hpp"
#include "sdk/expected.hpp"
#include "sdk/http/http_client_options.hpp"
#include "sdk/store/store_settings.hpp"

namespace halvorsine::sdk::client {

// Makes a `Client`: finds its homeserver, opens its store, and applies its settings.
//
//   auto client = co_await ClientBuilder(executor)
//                     .server_name_or_homeserver_url("example.org")
//                     .store(settings)
//                     .handle_refresh_tokens(true)
//                     .build();
//
// Without a store the client keeps everything in memory (a throw-away client for probes).
class ClientBuilder {
 public:
  // How long `build` waits for a store that another client is still letting go of.
  static constexpr std::chrono::milliseconds kDefaultStorePatience{10'000};

  explicit ClientBuilder(boost::asio::any_io_executor executor);

  // A server name (found through its discovery document) or a homeserver URL; see
  // `resolve_homeserver`.
  ClientBuilder& server_name_or_homeserver_url(std::string text);
  // A fixed homeserver URL: no discovery and no request while building.
  ClientBuilder& homeserver_url(std::string url);
  // The account's store; opened exclusively by `build`.
  ClientBuilder& store(store::StoreSettings settings);
  ClientBuilder& store_patience(std::chrono::milliseconds patience);
  // Renew expiring or refused access tokens with the refresh token. Off unless set.
  ClientBuilder& handle_refresh_tokens(bool on);
  ClientBuilder& encryption_settings(EncryptionSettings settings);
  ClientBuilder& http_options(http::HttpClientOptions options);
  ClientBuilder& discovery_locator(DiscoveryLocator locate);

  // Finds the homeserver, then opens the store (waiting up to the store patience while another
  // client still holds it). Every failure is a `BuildError`; nothing is left open by one. Works
  // on a copy of the settings: the builder need not outlive the build.
  boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> build() const;

 private:
  static boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> build_from(
      ClientBuilder builder);
  boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> build_here();

  struct ServerNameOrUrl {
    std::string text;
  };
  struct FixedUrl {
    std::string text;
  };

  boost::asio::any_io_executor executor_;
  std::variant<std::monostate, ServerNameOrUrl, FixedUrl> homeserver_;
  std::optional<store::StoreSettings> store_;
  std::chrono::milliseconds store_patience_ = kDefaultStorePatience;
  bool refresh_automatically_ = false;
  EncryptionSettings encryption_;
  http::HttpClientOptions http_options_;
  DiscoveryLocator locate_;
};

}  // namespace halvorsine::sdk::client
