/*
 * Sets up the state of a fresh sign-in and reads session data from the client on each call, so
 * renewed tokens show up with no second copy to keep in step. The token cell copies or replaces
 * its value under one lock, so a reader never sees a mix of old and new tokens.
 */
#include "core/client/client_state.hpp"

namespace halvorsine::client {

std::optional<sdk::auth::SessionTokens> SessionTokensCell::get() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

void SessionTokensCell::set(sdk::auth::SessionTokens tokens) {
  std::lock_guard lock(mutex_);
  tokens_ = std::move(tokens);
}

std::shared_ptr<ClientState> new_client_state(std::shared_ptr<sdk::client::Client> client) {
  // Members not named here take their default initialisers; the send queue's reads `client`, which
  // must therefore stay declared before it.
  return std::make_shared<ClientState>(
      ClientState{std::move(client), std::make_shared<SessionTokensCell>(), false});
}

Expected<records::Session, rpc::CoreError> session_of(const ClientState& state) {
  auto session = state.client->session();
  if (!session)
    return unexpected(rpc::CoreError::not_signed_in());
  return records::Session{
      state.client->homeserver().as_string(),   session->meta.user_id.as_string(),
      std::move(session->meta.device_id),       std::move(session->tokens.access_token),
      std::move(session->tokens.refresh_token), state.client->oauth_client_id()};
}

std::optional<std::string> own_user_id(const ClientState& state) {
  auto user_id = state.client->user_id();
  if (!user_id)
    return std::nullopt;
  return user_id->as_string();
}

}  // namespace halvorsine::client
