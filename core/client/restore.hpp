#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/records/session.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// Brings back an account signed in earlier, without signing in again: its client over its
// store, at the session's fixed homeserver URL (no discovery), holding the saved session. The
// state is marked restored and its token cell holds the session's tokens. Tokens the server no
// longer accepts come to light on the first request that uses them.
boost::asio::awaitable<Expected<std::shared_ptr<ClientState>, rpc::CoreError>> restore_client(
    records::Session session, records::StoreConfig store);

// What the client is handed when it asks to reload its session: the cell's tokens, or the
// failure "no session to reload" while the cell is empty.
Expected<sdk::auth::SessionTokens, std::string> reload_session(const SessionTokensCell& cell);

// Takes over a newer session of the same user (another window refreshed the tokens): the token
// cell gets its tokens, which the client takes when it next needs to refresh. The client's live
// tokens stay as they are. A session of another user, or a client without a session, changes
// nothing.
void adopt_session(const ClientState& state, const records::Session& session);

}  // namespace halvorsine::client
