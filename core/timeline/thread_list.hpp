#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/thread_page.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {
struct ClientState;
}

// A room's thread list, a page of thread roots at a time in the server's order.
namespace halvorsine::timeline {

// How many thread roots one page asks for.
inline constexpr unsigned kThreadPageSize = 30;

// One root event (decrypted when it could be) and its bundled thread summary as a thread of the
// list; none for a root without a string `sender` or `event_id`. `own_user_id` is empty when
// the client has no user, so that nobody matches it.
std::optional<records::ThreadInfo> thread_info_from_event(std::string_view own_user_id,
                                                          const records::JsonValue& root);

// The page of the room's threads after `token` (the first page without one): all of them, or
// only those the user took part in. Malformed roots are left out.
boost::asio::awaitable<Expected<records::ThreadPage, rpc::CoreError>> thread_page(
    const client::ClientState& state, const std::string& room_id, bool participated_only,
    const std::optional<std::string>& token);

}  // namespace halvorsine::timeline
