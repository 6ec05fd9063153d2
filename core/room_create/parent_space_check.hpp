#pragma once

// Whether a new room may be placed in a space: checked from what the client knows, before the
// room is created, so that a refused link never leaves an orphaned room behind (and a retry
// never makes a second one).

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_create {

inline constexpr const char* kNotAJoinedSpace = "the parent is not a space you have joined";
inline constexpr const char* kMayNotAddChildren = "you may not add rooms to this space";

// `unknownRoom` for a parent the client does not know; `sdk` with one of the texts above for a
// room that is not a joined space, or one whose power levels do not let the user send
// `m.space.child`.
boost::asio::awaitable<rooms::CoreResult> check_parent_space(const sdk::client::Client& client,
                                                             const std::string& parent_id);

}  // namespace halvorsine::room_create
