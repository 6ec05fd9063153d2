#pragma once

// Direct chats: finding the one the user already has with someone, and starting a new one.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::room_create {

// The direct chat with `user`: a joined room whose only direct-chat target is that user, else an
// invited one (marked so in `m.direct`, or a direct invite that user sent), as the store knows
// them; else one that the account's `m.direct` on the server names and sync has not brought yet.
// None when there is none.
boost::asio::awaitable<std::optional<std::string>> existing_direct_chat(
    const sdk::client::Client& client, const sdk::ids::UserId& user);

// Opens the existing direct chat with the user, creating nothing; or creates an encrypted one
// that invites the user and records it in the account's `m.direct`. A failure to record it is
// logged only: the room exists and is answered.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> start_dm(
    std::shared_ptr<sdk::client::Client> client, std::string user_id);

}  // namespace halvorsine::room_create
