/*
 * Collects settings through chained setters and turns them into a `Client` in a fixed order: HTTP
 * client, homeserver, store, client. `build` copies the builder into a coroutine frame and
 * `build_here` works on that copy, so later changes to the caller's builder do not reach a running
 * build. The homeserver comes first, so a bad name or URL fails before the store is touched.
 * Opening the store blocks and therefore goes through `run_blocking`.
 */
#include "sdk/client/client_builder.hpp"

#include "sdk/api/discovery.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client_log.hpp"
#include "sdk/client/store_release.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::client {
namespace {

// The account store and the room store over it, opened together.
struct OpenedStores {
  std::shared_ptr<store::AccountStore> store;
  std::shared_ptr<rooms::RoomStore> rooms;
};

// When the room store fails to open, the local pointer to the account store is dropped on return,
// so the caller gets either both stores or an error.
Expected<OpenedStores, Error> open_stores(const store::StoreSettings& settings,
                                          std::chrono::milliseconds patience) {
  auto opened = store::AccountStore::open_when_free(settings, {}, patience);
  if (!opened)
    return unexpected(std::move(opened.error()));
  std::shared_ptr<store::AccountStore> store = std::move(*opened);
  auto rooms = rooms::RoomStore::open(store);
  if (!rooms)
    return unexpected(std::move(rooms.error()));
  return OpenedStores{std::move(store), std::move(*rooms)};
}

BuildError failure(BuildError::Kind kind, std::string description) {
  return BuildError{kind, Error::local(std::move(description))};
}

Expected<ResolvedHomeserver, BuildError> fixed_homeserver(const std::string& text) {
  auto url = api::parse_homeserver_url(text);
  if (!url) {
    return unexpected(
        failure(BuildError::Kind::invalid_server, "invalid homeserver URL: " + url.error()));
  }
  // No server name here: a URL given outright was not discovered from one, so `Client::server`
  // answers none.
  return ResolvedHomeserver{std::move(*url), std::nullopt};
}

}  // namespace

ClientBuilder::ClientBuilder(boost::asio::any_io_executor executor)
    : executor_(std::move(executor)) {}

ClientBuilder& ClientBuilder::server_name_or_homeserver_url(std::string text) {
  // One variant holds both kinds of input, so the homeserver setter called last wins.
  homeserver_ = ServerNameOrUrl{std::move(text)};
  return *this;
}

ClientBuilder& ClientBuilder::homeserver_url(std::string url) {
  homeserver_ = FixedUrl{std::move(url)};
  return *this;
}

ClientBuilder& ClientBuilder::store(store::StoreSettings settings) {
  store_ = std::move(settings);
  return *this;
}

ClientBuilder& ClientBuilder::store_patience(std::chrono::milliseconds patience) {
  store_patience_ = patience;
  return *this;
}

ClientBuilder& ClientBuilder::handle_refresh_tokens(bool on) {
  refresh_automatically_ = on;
  return *this;
}

ClientBuilder& ClientBuilder::encryption_settings(EncryptionSettings settings) {
  encryption_ = settings;
  return *this;
}

ClientBuilder& ClientBuilder::http_options(http::HttpClientOptions options) {
  http_options_ = std::move(options);
  return *this;
}

ClientBuilder& ClientBuilder::discovery_locator(DiscoveryLocator locate) {
  locate_ = std::move(locate);
  return *this;
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> ClientBuilder::build() const {
  // This is no coroutine itself: `*this` is copied during the call, before the awaitable first
  // runs, so even a temporary builder works.
  return build_from(*this);
}

// `builder` is a value parameter and lives in this coroutine's frame, which keeps `this` valid in
// `build_here` across its suspensions.
boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> ClientBuilder::build_from(
    ClientBuilder builder) {
  co_return co_await builder.build_here();
}

boost::asio::awaitable<Expected<std::shared_ptr<Client>, BuildError>> ClientBuilder::build_here() {
  auto http = std::make_shared<http::HttpClient>(executor_, http_options_);

  std::optional<Expected<ResolvedHomeserver, BuildError>> resolved;
  if (const auto* fixed = std::get_if<FixedUrl>(&homeserver_)) {
    resolved.emplace(fixed_homeserver(fixed->text));
  } else if (const auto* typed = std::get_if<ServerNameOrUrl>(&homeserver_)) {
    // An unset locator is an empty function, which must not be called; the default stands in.
    const DiscoveryLocator locate = locate_ ? locate_ : DiscoveryLocator(api::discovery_base_url);
    resolved.emplace(co_await resolve_homeserver(http, typed->text, locate));
  } else {
    co_return unexpected(failure(BuildError::Kind::no_homeserver, "no homeserver was given"));
  }
  if (!*resolved)
    co_return unexpected(std::move(resolved->error()));

  // Without store settings this stays empty, and both pointers reach the client as null.
  OpenedStores stores;
  if (store_) {
    auto open = [this] { return open_stores(*store_, store_patience_); };
    auto opened = co_await run_blocking(open);
    if (!opened)
      co_return unexpected(BuildError{BuildError::Kind::store, std::move(opened.error())});
    stores = std::move(*opened);
  }
  const auto& store = stores.store;

  auto& homeserver = **resolved;
  client_log().info("client built for {}{}", homeserver.url.as_string(),
                    store ? " over the store " + store->location() : " without a store");
  // `store` is shared rather than moved because its directory is still read below.
  auto client = std::make_shared<Client>(
      Client::Parts{executor_, std::move(http), std::move(homeserver.url),
                    std::move(homeserver.server), store, refresh_automatically_, encryption_,
                    std::move(stores.rooms), store_ ? store_->secret : std::nullopt});
  // Links the store's directory to its client, so that `release_store` can make that client let go
  // of it.
  if (store)
    note_store_holder(store->directory(), client);
  co_return client;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::client
