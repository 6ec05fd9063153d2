/*
 * Carries out the sign-in calls by handing their arguments to the auth, account and client modules
 * and fitting the answers to the types the RPC layer returns. Password sign-in, restore and a
 * finished browser sign-in all yield a client state, and as_client_object wraps it in a live
 * HalvorClient. Browser sign-in takes two calls: a start function returns a PendingLogin, and
 * finish or abort is then called with it. Errors from the modules below are passed on unchanged.
 */
#include "core/rpc/login_bodies.hpp"

#include "core/account/registration_info.hpp"
#include "core/account/username_available.hpp"
#include "core/auth/discover.hpp"
#include "core/auth/finish_pending_login.hpp"
#include "core/auth/oauth_login.hpp"
#include "core/auth/password_login.hpp"
#include "core/auth/sso_login.hpp"
#include "core/client/logout.hpp"
#include "core/client/prepared_restore.hpp"
#include "core/client/restore.hpp"
#include "core/client/restore_note.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::rpc {
namespace {

// A failed state keeps its error and no HalvorClient is made, so a caller gets an object only when
// there is a client state to put behind it.
Expected<std::shared_ptr<HalvorClient>, CoreError> as_client_object(
    Expected<std::shared_ptr<client::ClientState>, CoreError> state) {
  if (!state)
    return unexpected(std::move(state.error()));
  return std::make_shared<HalvorClient>(std::move(*state));
}

}  // namespace

boost::asio::awaitable<Expected<records::ServerInfo, CoreError>> rpc_client_discover(
    std::string server) {
  co_return co_await auth::discover(std::move(server));
}

boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_username_available(
    std::string homeserver, std::string username) {
  co_return co_await account::username_available(std::move(homeserver), std::move(username));
}

boost::asio::awaitable<Expected<records::RegistrationInfo, CoreError>> rpc_client_registration_info(
    std::string homeserver) {
  co_return co_await account::registration_info(std::move(homeserver));
}

boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>>
rpc_client_login_password(std::string homeserver, std::string user, std::string password,
                          std::string device_name, records::StoreConfig store) {
  auto state =
      co_await auth::login_password(std::move(homeserver), std::move(user), std::move(password),
                                    std::move(device_name), std::move(store));
  co_return as_client_object(std::move(state));
}

boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_client_restore(
    records::Session session, records::StoreConfig store) {
  // There are two layers to test here: the outer one tells whether a prepared restore was there to
  // take, the inner one whether it worked. A prepared restore that failed still counts as taken,
  // so its error is returned and restore_client is not tried. The session and store are not moved
  // because the later calls need them too.
  auto state = co_await client::take_prepared_restore(session, store);
  if (state)
    client::startup_step("core restore taken over");
  else
    state = co_await client::restore_client(session, store);
  // The note is written after success only, whichever of the two ways produced the client.
  if (*state)
    client::write_restore_note(session, store);
  co_return as_client_object(std::move(*state));
}

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_logout_session(
    records::Session session) {
  auto done = co_await client::logout_session(std::move(session));
  // Only the error is of interest: success becomes an empty NullResult.
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, CoreError>>
rpc_client_start_sso_login(std::string homeserver, records::StoreConfig store,
                           std::string redirect_uri, std::optional<std::string> provider_id) {
  co_return co_await auth::start_sso_login(std::move(homeserver), std::move(store),
                                           std::move(redirect_uri), std::move(provider_id));
}

boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, CoreError>>
rpc_client_start_oauth_login(std::string homeserver, records::StoreConfig store,
                             std::string redirect_uri, records::AppInfo app,
                             std::optional<bool> create_account,
                             std::optional<records::SharedJson> known_client_ids) {
  // An absent create_account counts as false, so an account is created only on an explicit
  // request.
  co_return co_await auth::start_oauth_login(
      std::move(homeserver), std::move(store), std::move(redirect_uri), std::move(app),
      create_account.value_or(false), std::move(known_client_ids));
}

boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_pending_login_finish(
    std::shared_ptr<PendingLogin> login, std::string redirect_url, std::string device_name) {
  // The sign-in is passed by reference across a suspension. The shared pointer held by this
  // coroutine keeps the object alive until finishing is done, even if its handle is released
  // meanwhile.
  auto state =
      co_await auth::finish_pending_login(*login, std::move(redirect_url), std::move(device_name));
  co_return as_client_object(std::move(state));
}

// This is a plain function, so the abort has run by the time it returns.
NullResult rpc_pending_login_abort(std::shared_ptr<PendingLogin> login) {
  auth::abort_pending_login(*login);
  return {};
}

}  // namespace halvorsine::rpc
