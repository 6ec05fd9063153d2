/*
 * Runs one account's session from sign-in or restore to logout, and lends out the store, rooms and
 * encryption that go with it. The user and device sit in `meta_` under `mutex_` while the tokens
 * sit in the authenticator, and `session()` joins the two halves. Sign-ins take the session first
 * and then record it in the store; a restore records first, so that a refused store stops it.
 * Store work runs on the blocking pool with shared pointers copied out under the lock, and
 * `mutex_` is released before any wait.
 */
#include "sdk/client/client.hpp"

#include "sdk/api/account.hpp"
#include "sdk/api/login.hpp"
#include "sdk/auth/authorization_server_metadata.hpp"
#include "sdk/auth/oauth_exchanges.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client_log.hpp"
#include "sdk/client/session_meta_store.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::client {
namespace {

// Refreshes through an API client of its own that sends no token, so that the authenticator
// and the client's API do not hold each other: at the authorization server's token endpoint for
// an OAuth session, with the homeserver's refresh request otherwise.
auth::RefreshTokens refresh_through(std::shared_ptr<http::HttpClient> http,
                                    const api::HomeserverUrl& homeserver,
                                    std::shared_ptr<auth::OAuthState> oauth) {
  // The returned closure owns its parts through shared pointers and captures no `Client`, so the
  // authenticator can keep it without pointing back at the client.
  auto api = std::make_shared<const api::ApiClient>(http, homeserver);
  return [api, http, oauth](std::string refresh_token)
             -> boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> {
    // Asked anew at each refresh, because the closure is built in the constructor while the client
    // id can change later; `logout` clears it, for one.
    const auto client_id = oauth->client_id();
    if (!client_id)
      co_return co_await api::refresh_access_token(*api, std::move(refresh_token));
    // The first OAuth refresh that finds no metadata fetches it and keeps it in the shared state
    // for later ones. A failed read stores nothing, so the next refresh asks again.
    auto metadata = oauth->metadata();
    if (!metadata) {
      auto read = co_await auth::get_authorization_server_metadata(*api);
      if (!read)
        co_return unexpected(std::move(read.error()));
      oauth->set_metadata(*read);
      metadata = std::move(*read);
    }
    co_return co_await auth::refresh_oauth_tokens(*http, metadata->token_endpoint, *client_id,
                                                  std::move(refresh_token));
  };
}

}  // namespace

// Names the user only, so that a printed request does not reveal the password.
std::ostream& operator<<(std::ostream& out, const PasswordLoginRequest& request) {
  return out << "password login for " << request.user;
}

// Members are initialised in the order the class declares them, whatever the order here: `http_`,
// `homeserver_` and `oauth_` must be declared before `authenticator_`, and that before `api_`,
// since each is used to build the next.
Client::Client(Parts parts)
    : executor_(std::move(parts.executor)),
      http_(std::move(parts.http)),
      homeserver_(std::move(parts.homeserver)),
      server_(std::move(parts.server)),
      encryption_(parts.encryption),
      oauth_(std::make_shared<auth::OAuthState>()),
      authenticator_(std::make_shared<auth::SessionAuthenticator>(
          refresh_through(http_, homeserver_, oauth_), parts.refresh_automatically)),
      api_(http_, homeserver_, authenticator_),
      store_secret_(std::move(parts.store_secret)),
      store_(std::move(parts.store)),
      rooms_(std::move(parts.rooms)) {}

Client::~Client() = default;

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<Unit, Error>> Client::login_password(PasswordLoginRequest request) {
  client_log().info("signing in {} on {}", request.user, homeserver_.as_string());
  // No device id is passed, unlike in `renew_session_with_password`, so this sign-in is not tied
  // to a device the client already has.
  api::PasswordLogin login{std::move(request.user), std::move(request.password),
                           std::move(request.device_name), std::nullopt,
                           /*request_refresh_token=*/true};
  auto response = co_await api::login_with_password(api_, std::move(login));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return co_await take_login(std::move(*response));
}

boost::asio::awaitable<Expected<Unit, Error>> Client::login_token(std::string token,
                                                                  std::string device_name) {
  client_log().info("signing in by single sign-on on {}", homeserver_.as_string());
  api::TokenLogin login{std::move(token), std::move(device_name)};
  auto response = co_await api::login_with_token(api_, std::move(login));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return co_await take_login(std::move(*response));
}

// Replaces the tokens of the session already held by signing in again as the same user on the same
// device; `meta_` is left unchanged.
boost::asio::awaitable<Expected<Unit, Error>> Client::renew_session_with_password(
    std::string password) {
  std::optional<SessionMeta> meta;
  {
    // Copied so that the lock is gone before the coroutine suspends; a mutex must be unlocked by
    // the thread that locked it, and the coroutine may resume on another.
    std::lock_guard lock(mutex_);
    meta = meta_;
  }
  if (!meta)
    co_return unexpected(Error::local("not signed in"));
  api::PasswordLogin login{meta->user_id.as_string(), std::move(password), std::nullopt,
                           meta->device_id, /*request_refresh_token=*/true};
  auto response = co_await api::login_with_password(api_, std::move(login));
  if (!response)
    co_return unexpected(std::move(response.error()));
  // Adopting tokens of another user or device would pair them with the wrong `meta_`. If the
  // session is on device A and the answer names device B, this fails and the held tokens stay.
  if (response->user_id != meta->user_id || response->device_id != meta->device_id)
    co_return unexpected(Error::local("the sign-in answered for another user or device"));
  authenticator_->adopt_renewed_tokens(
      {std::move(response->access_token), std::move(response->refresh_token)},
      response->expires_in);
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> Client::take_login(api::LoginResponse response) {
  SessionMeta meta{response.user_id, response.device_id};
  client_log().info("signed in as {} on device {}", meta.user_id.as_string(), meta.device_id);
  // `meta` is copied here because the record below still needs it. The session is in place before
  // the store write is awaited.
  take_session(meta, {std::move(response.access_token), std::move(response.refresh_token)},
               response.expires_in);
  // The session works without the record; a store that cannot take it is only worth a warning.
  if (auto remembered = co_await remember_session(meta); !remembered)
    client_log().warn("the store did not take the session record: {}",
                      remembered.error().message());
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> Client::take_registered_session(
    MatrixSession session, std::optional<std::chrono::milliseconds> expires_in) {
  // Copied before the tokens are moved out of `session`; from here on the order is that of
  // `take_login`, with a failed record again only logged.
  SessionMeta meta = session.meta;
  client_log().info("registered {} on device {}", meta.user_id.as_string(), meta.device_id);
  take_session(meta, std::move(session.tokens), expires_in);
  if (auto remembered = co_await remember_session(meta); !remembered)
    client_log().warn("the store did not take the session record: {}",
                      remembered.error().message());
  co_return Unit{};
}
#pragma GCC diagnostic pop

// Checks and updates the store before touching the session, so a failed restore leaves `meta_` and
// the tokens as they were. Without a store it goes straight to taking the session.
boost::asio::awaitable<Expected<Unit, Error>> Client::restore_session(MatrixSession session) {
  if (auto store = open_store()) {
    // A named local, as `run_blocking` takes the work by reference; the captured pointer keeps the
    // store alive until the read ends.
    auto read = [store] { return read_session_meta(*store); };
    auto stored = co_await run_blocking(read);
    if (!stored)
      co_return unexpected(std::move(stored.error()));
    // Only the user is compared: an empty store passes, and so does the same user with another
    // device id, whose record is then written anew.
    if (*stored && (*stored)->user_id != session.meta.user_id.as_string()) {
      co_return unexpected(Error::local("this store belongs to another account"));
    }
    auto remembered = co_await remember_session(session.meta);
    if (!remembered)
      co_return unexpected(std::move(remembered.error()));
  }
  client_log().info("restored the session of {} on device {}", session.meta.user_id.as_string(),
                    session.meta.device_id);
  take_session(std::move(session.meta), std::move(session.tokens), std::nullopt);
  co_return Unit{};
}

// The server is told first, while the tokens are still there to authorise the request. If that
// fails, the function returns before clearing anything, so the session stays usable and the logout
// can be repeated.
boost::asio::awaitable<Expected<Unit, Error>> Client::logout() {
  Expected<Unit, Error> result = Unit{};
  if (oauth_client_id())
    result = co_await revoke_oauth_session();
  else
    result = co_await api::logout(api_);
  if (!result)
    co_return unexpected(std::move(result.error()));
  oauth_->set_client_id(std::nullopt);
  authenticator_->renew_every_unknown_token(false);
  {
    std::lock_guard lock(mutex_);
    meta_.reset();
  }
  authenticator_->clear_tokens();
  client_log().info("signed out");
  co_return Unit{};
}

std::optional<MatrixSession> Client::session() const {
  std::optional<SessionMeta> meta;
  {
    std::lock_guard lock(mutex_);
    meta = meta_;
  }
  // Read after `mutex_` is released, so the authenticator is not called with the lock held.
  auto tokens = authenticator_->tokens();
  // Both halves are needed: on a first sign-in, a call that falls between the two steps of
  // `take_session` gets nothing rather than a session without tokens.
  if (!meta || !tokens)
    return std::nullopt;
  return MatrixSession{std::move(*meta), std::move(*tokens)};
}

std::optional<ids::UserId> Client::user_id() const {
  std::lock_guard lock(mutex_);
  if (!meta_)
    return std::nullopt;
  return meta_->user_id;
}

std::shared_ptr<Room> Client::room(const ids::RoomId& room_id) const {
  auto rooms = room_store();
  if (!rooms || !rooms->room(room_id.as_string()))
    return nullptr;
  // Each call makes a new `Room`, so compare rooms by id and not by pointer. An unknown room or a
  // missing room store gives null above.
  return std::make_shared<Room>(room_id);
}

boost::asio::awaitable<Expected<std::optional<std::string>, Error>> Client::stored_account_data(
    std::string type) {
  // Without a room store the answer is an empty optional, not an error.
  auto rooms = room_store();
  if (!rooms)
    co_return std::optional<std::string>();
  auto read = [rooms, type = std::move(type)] { return rooms->account_data(type); };
  co_return co_await run_blocking(read);
}

bool Client::has_store() const {
  std::lock_guard lock(mutex_);
  return store_ != nullptr;
}

// Gives up the client's own references and returns a weak pointer, which expires once other
// holders, such as jobs still running on the blocking pool, have let go of the store too.
std::weak_ptr<store::AccountStore> Client::shut_down() {
  std::shared_ptr<store::AccountStore> store;
  std::shared_ptr<rooms::RoomStore> rooms;
  {
    std::lock_guard lock(mutex_);
    store = std::move(store_);
    store_.reset();
    rooms = std::move(rooms_);
    rooms_.reset();
    crypto_.reset();
  }
  // The room store holds the store too: both go before the caller waits for it to close.
  rooms.reset();
  if (store)
    client_log().info("closing the store {}", store->location());
  return store;
}

// Hands out a shared copy, so a caller can go on using the store after `shut_down` has emptied the
// member. Null means there is no store.
std::shared_ptr<store::AccountStore> Client::open_store() const {
  std::lock_guard lock(mutex_);
  return store_;
}

std::shared_ptr<rooms::RoomStore> Client::room_store() const {
  std::lock_guard lock(mutex_);
  return rooms_;
}

std::shared_ptr<crypto::Encryption> Client::opened_encryption() const {
  std::lock_guard lock(mutex_);
  return crypto_;
}

// Opens the encryption on first use and returns the same object afterwards; the quick check here
// spares later calls the trip to the blocking pool.
boost::asio::awaitable<Expected<std::shared_ptr<crypto::Encryption>, Error>> Client::encryption() {
  if (auto opened = opened_encryption())
    co_return opened;
  auto open = [this]() -> Expected<std::shared_ptr<crypto::Encryption>, Error> {
    // Lets one opening run at a time. If two callers both miss the quick check, the second waits
    // here and then finds `crypto_` set below, instead of opening the same directory twice. Take
    // this mutex before `mutex_`, never after it.
    std::lock_guard opening(crypto_open_mutex_);
    std::optional<SessionMeta> meta;
    std::shared_ptr<store::AccountStore> store;
    std::shared_ptr<rooms::RoomStore> rooms;
    {
      // Takes the inputs as one consistent snapshot, then frees `mutex_` so that other calls are
      // not held up while the encryption opens.
      std::lock_guard lock(mutex_);
      if (crypto_)
        return crypto_;
      meta = meta_;
      store = store_;
      rooms = rooms_;
    }
    if (!meta)
      return unexpected(Error::local("not signed in"));
    if (!store || !rooms)
      return unexpected(Error::local("the client has no open store"));
    crypto::EncryptionParts parts{executor_, std::make_shared<const api::ApiClient>(api_), rooms,
                                  encryption_};
    auto opened =
        crypto::Encryption::open(std::move(parts), store->directory() / "crypto",
                                 meta->user_id.as_string(), meta->device_id, store_secret_);
    // `crypto_` stays empty on failure, so the next call tries again.
    if (!opened)
      return opened;
    std::lock_guard lock(mutex_);
    crypto_ = *opened;
    return crypto_;
  };
  co_return co_await run_blocking(open);
}

void Client::take_session(SessionMeta meta, auth::SessionTokens tokens,
                          std::optional<std::chrono::milliseconds> expires_in) {
  {
    std::lock_guard lock(mutex_);
    meta_ = std::move(meta);
  }
  // Called outside `mutex_`, after the user and device are set, so whoever sees the new tokens can
  // already find whose they are.
  authenticator_->set_tokens(std::move(tokens), expires_in);
}

// Having no store counts as success, so callers need not check for one first.
boost::asio::awaitable<Expected<Unit, Error>> Client::remember_session(const SessionMeta& meta) {
  auto store = open_store();
  if (!store)
    co_return Unit{};
  // The record holds the homeserver, user and device but no tokens, which are kept in memory only.
  StoredSessionMeta record{homeserver_.as_string(), meta.user_id.as_string(), meta.device_id};
  auto write = [store, record = std::move(record)] { return write_session_meta(*store, record); };
  co_return co_await run_blocking(write);
}

}  // namespace halvorsine::sdk::client
