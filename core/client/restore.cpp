/*
 * Brings a saved account back in two stages: a client is built over its store, then the saved
 * session is put into it. The session's tokens also go into a cell shared between the client state
 * and, for an OAuth session, the client's reload callback. adopt_session later writes to that same
 * cell, which is how newer tokens reach a reload. The first step that fails ends the restore with
 * its error.
 */
#include "core/client/restore.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/client/build_client.hpp"
#include "core/client/identifiers.hpp"
#include "core/client/startup_trace.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::client {
namespace {

// The callbacks an OAuth session needs: the reload answers from the shared cell.
sdk::auth::SessionCallbacks reload_callbacks(std::shared_ptr<SessionTokensCell> cell) {
  // The lambda owns a reference to the cell, so the callback stays valid after restore_client has
  // returned.
  return {[cell] { return reload_session(*cell); }, [] {}};
}

}  // namespace

boost::asio::awaitable<Expected<std::shared_ptr<ClientState>, rpc::CoreError>> restore_client(
    records::Session session, records::StoreConfig store) {
  auto builder = new_client_builder(co_await boost::asio::this_coro::executor);
  builder.homeserver_url(session.homeserver_url);
  auto client = co_await build_client_with_store(std::move(builder), std::move(store));
  if (!client)
    co_return unexpected(std::move(client.error()));
  startup_step("core store opened");
  auto user_id = parse_user_id(session.user_id);
  if (!user_id)
    co_return unexpected(std::move(user_id.error()));

  sdk::auth::SessionTokens tokens{session.access_token, session.refresh_token};
  // The cell gets a copy; the original tokens are moved into the matrix session further down, so
  // this has to come first.
  auto cell = std::make_shared<SessionTokensCell>(tokens);
  // Only a session with an OAuth client id gets callbacks, and they are in place before the
  // session is restored.
  if (session.oauth_client_id) {
    if (auto installed = (*client)->set_session_callbacks(reload_callbacks(cell)); !installed)
      co_return unexpected(rpc::core_error_from_sdk(installed.error()));
  }
  sdk::client::MatrixSession matrix_session{{std::move(*user_id), session.device_id},
                                            std::move(tokens)};
  // The starting value is only a placeholder; both branches overwrite it.
  Expected<Unit, sdk::Error> restored = Unit{};
  if (session.oauth_client_id)
    restored = co_await (*client)->restore_oauth_session(*session.oauth_client_id,
                                                         std::move(matrix_session));
  else
    restored = co_await (*client)->restore_session(std::move(matrix_session));
  if (!restored)
    co_return unexpected(rpc::core_error_from_sdk(restored.error()));
  startup_step("core session restored");
  co_return std::make_shared<ClientState>(ClientState{std::move(*client), std::move(cell), true});
}

// An empty cell is an ordinary failure with a message, not an exception.
Expected<sdk::auth::SessionTokens, std::string> reload_session(const SessionTokensCell& cell) {
  auto tokens = cell.get();
  if (!tokens)
    return unexpected(std::string("no session to reload"));
  return std::move(*tokens);
}

void adopt_session(const ClientState& state, const records::Session& session) {
  const auto user_id = own_user_id(state);
  if (!user_id || *user_id != session.user_id)
    return;
  // Replaces both tokens together: a session without a refresh token leaves the cell without one,
  // even if it held one before.
  state.session_tokens->set({session.access_token, session.refresh_token});
}

}  // namespace halvorsine::client
