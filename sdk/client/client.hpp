#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/api/homeserver_url.hpp"
#include "sdk/api/login.hpp"
#include "sdk/auth/oauth_state.hpp"
#include "sdk/auth/session_authenticator.hpp"
#include "sdk/client/encryption_settings.hpp"
#include "sdk/client/matrix_session.hpp"
#include "sdk/client/room.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/server_name.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::http {
class HttpClient;
}

namespace halvorsine::sdk::crypto {
class Encryption;
}

namespace halvorsine::sdk::client {

struct PasswordLoginRequest {
  std::string user;  // a user id or only its localpart, sent as it is
  std::string password;
  std::string device_name;  // the new device's display name; sent even when empty
};

// Names the user only.
std::ostream& operator<<(std::ostream& out, const PasswordLoginRequest& request);

// A sign-in through an OAuth 2.0 authorization server, as the browser will be sent there.
struct OAuthLoginRequest {
  std::string redirect_uri;           // where the browser comes back, port included
  std::string registration_metadata;  // the client-registration document (JSON text)
  // Client ids this program got earlier, by the server's URL (a homeserver's base URL or an
  // authorization server's issuer).
  std::vector<std::pair<std::string, std::string>> known_client_ids;
  bool prompt_create = false;  // ask the server to offer account creation first
};

// The authorization URL for the browser and the state value that names the request.
struct OAuthLoginStart {
  std::string url;
  std::string state;
};

// The Matrix client of one account (or a throw-away one): its homeserver, the session and its
// tokens, and the account's local store when it has one. Made by `ClientBuilder`; shared by
// everything that works for the account. Thread-safe.
class Client {
 public:
  // What the builder hands over.
  struct Parts {
    boost::asio::any_io_executor executor;
    std::shared_ptr<http::HttpClient> http;
    api::HomeserverUrl homeserver;
    std::optional<ids::ServerName> server;
    std::shared_ptr<store::AccountStore> store;  // none for a throw-away client
    bool refresh_automatically = false;
    EncryptionSettings encryption;
    std::shared_ptr<rooms::RoomStore> rooms;  // over `store`; none without it
    // The store's secret, for the crypto store kept beside it (sealed the same way).
    std::optional<store::StoreSecret> store_secret;
  };

  explicit Client(Parts parts);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const boost::asio::any_io_executor& executor() const { return executor_; }
  // The homeserver's base URL, as discovery or the builder's URL gave it.
  const api::HomeserverUrl& homeserver() const { return homeserver_; }
  // The server name the homeserver was discovered from; none when it was given as a URL.
  const std::optional<ids::ServerName>& server() const { return server_; }
  // The client-server API, authenticated with this client's session: a refused token is
  // renewed (when the client refreshes automatically) and the request sent once more.
  const api::ApiClient& api() const { return api_; }
  const EncryptionSettings& encryption_settings() const { return encryption_; }

  // Signs in by password, asking for a refresh token; the client then holds the session.
  boost::asio::awaitable<Expected<Unit, Error>> login_password(PasswordLoginRequest request);
  // Signs in with the one-time token that single sign-on handed back (never logged), on a new
  // device named `device_name`; the client then holds the session.
  boost::asio::awaitable<Expected<Unit, Error>> login_token(std::string token,
                                                            std::string device_name);
  // Takes the session that registering a new account signed in, with the access token's
  // lifetime when the server gave one, as a password sign-in does.
  boost::asio::awaitable<Expected<Unit, Error>> take_registered_session(
      MatrixSession session, std::optional<std::chrono::milliseconds> expires_in);
  // Takes a session signed in earlier. Fails, changing nothing, when the store belongs to
  // another user.
  boost::asio::awaitable<Expected<Unit, Error>> restore_session(MatrixSession session);
  // Signs in again on this session's own device with `password` and takes the new tokens in
  // place of the old ones, announced as renewed. For after a password change: a homeserver that
  // signs the other devices out may end this session's refresh token, and with it its access
  // token, too. Fails, changing nothing, without a session or when the server answers for
  // another user or device.
  boost::asio::awaitable<Expected<Unit, Error>> renew_session_with_password(std::string password);
  // Ends the session on the homeserver (for an OAuth session: revokes its tokens at the
  // authorization server); the client then holds none. On failure it keeps it.
  boost::asio::awaitable<Expected<Unit, Error>> logout();

  // Prepares an OAuth sign-in: reads the authorization server's metadata through the
  // homeserver, picks the client id (the session's own, else a known one for the homeserver,
  // else one for the issuer, else registers the program dynamically) and answers the
  // authorization URL with PKCE and a fresh state. What finishing needs stays in the client.
  boost::asio::awaitable<Expected<OAuthLoginStart, Error>> oauth_login_url(
      OAuthLoginRequest request);
  // Finishes the OAuth sign-in started under `state` with the browser's return address. The
  // request is spent whatever the outcome: an error answer, a state that does not match and a
  // refused code all leave nothing waiting.
  boost::asio::awaitable<Expected<Unit, Error>> oauth_finish_login(std::string redirect_url,
                                                                   std::string state);
  // Forgets the OAuth sign-in waiting under `state`, if any.
  void oauth_abort_login(const std::string& state);
  bool oauth_login_pending(const std::string& state) const;
  // Takes an OAuth session signed in earlier with client `client_id`, as `restore_session`.
  boost::asio::awaitable<Expected<Unit, Error>> restore_oauth_session(std::string client_id,
                                                                      MatrixSession session);
  // The OAuth client id of the session; none for a homeserver-native session.
  std::optional<std::string> oauth_client_id() const { return oauth_->client_id(); }

  // The session as it is now (renewed tokens included); none when signed out.
  std::optional<MatrixSession> session() const;
  std::optional<ids::UserId> user_id() const;

  // Session changes from now on: renewed tokens, a token the homeserver no longer accepts.
  auth::SessionChangeReceiver session_changes() { return authenticator_->subscribe_to_changes(); }
  // Once per client; fails when callbacks were installed already.
  Expected<Unit, Error> set_session_callbacks(auth::SessionCallbacks callbacks) {
    return authenticator_->set_callbacks(std::move(callbacks));
  }

  // A room the client knows (in any membership), without a request: one the room store holds.
  // None for a room it does not know, and without a store.
  std::shared_ptr<Room> room(const ids::RoomId& room_id) const;

  // A global account-data event (JSON text) as the room store holds it (sync writes it there);
  // none when it holds none or the client has no store.
  boost::asio::awaitable<Expected<std::optional<std::string>, Error>> stored_account_data(
      std::string type);

  // The device's end-to-end encryption, opened over the crypto store (in the account store's
  // directory) on first use. Fails without a session or an open store, or when the crypto store
  // cannot be opened with the store's secret.
  boost::asio::awaitable<Expected<std::shared_ptr<crypto::Encryption>, Error>> encryption();
  // The encryption when it was opened already; none otherwise.
  std::shared_ptr<crypto::Encryption> opened_encryption() const;

  bool has_store() const;
  // Lets go of the store and the room store over it so that the store can be deleted (the work
  // still using them finishes first); the client stays usable for what needs no store. Answers
  // the store being closed.
  std::weak_ptr<store::AccountStore> shut_down();
  // The open store, for work that needs it; none without one or after `shut_down`.
  std::shared_ptr<store::AccountStore> open_store() const;
  // The account's rooms as sync stores them, over the open store: the sync service writes
  // into this one. None without a store or after `shut_down`. Holders should keep it only for
  // the work at hand, so that `shut_down` can close the store.
  std::shared_ptr<rooms::RoomStore> room_store() const;

 private:
  // Takes the session that a sign-in answered and keeps its record in the store.
  boost::asio::awaitable<Expected<Unit, Error>> take_login(api::LoginResponse response);
  void take_session(SessionMeta meta, auth::SessionTokens tokens,
                    std::optional<std::chrono::milliseconds> expires_in);
  boost::asio::awaitable<Expected<Unit, Error>> remember_session(const SessionMeta& meta);
  boost::asio::awaitable<Expected<auth::AuthorizationServerMetadata, Error>> oauth_metadata();
  boost::asio::awaitable<Expected<std::string, Error>> oauth_client_for(
      const OAuthLoginRequest& request, const auth::AuthorizationServerMetadata& metadata);
  boost::asio::awaitable<Expected<Unit, Error>> revoke_oauth_session();

  const boost::asio::any_io_executor executor_;
  const std::shared_ptr<http::HttpClient> http_;
  const api::HomeserverUrl homeserver_;
  const std::optional<ids::ServerName> server_;
  const EncryptionSettings encryption_;
  const std::shared_ptr<auth::OAuthState> oauth_;
  const std::shared_ptr<auth::SessionAuthenticator> authenticator_;
  const api::ApiClient api_;

  const std::optional<store::StoreSecret> store_secret_;
  std::mutex crypto_open_mutex_;  // held while the crypto store opens (blocking)

  mutable std::mutex mutex_;
  std::optional<SessionMeta> meta_;
  std::shared_ptr<crypto::Encryption> crypto_;
  std::shared_ptr<store::AccountStore> store_;
  std::shared_ptr<rooms::RoomStore> rooms_;
};

}  // namespace halvorsine::sdk::client
