#pragma once

// Adding rooms to a space, taking them out, and changing how a child is shown: the space's
// `m.space.child` events and the child's `m.space.parent` event.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::spaces {

// Links the room as a child of the space (via the own server; `suggested` written only when
// true), then names the space as the room's canonical parent. The child link stays when the
// second step fails (a room the client does not know: `unknownRoom`). A malformed room id is
// refused before anything is sent.
boost::asio::awaitable<rooms::CoreResult> add_to_space(std::shared_ptr<sdk::client::Client> client,
                                                       std::string space_id, std::string room_id,
                                                       bool suggested);

// Empties the space's child link; then tries to empty the room's parent link, whose failure
// (a room left, no power in it) is ignored.
boost::asio::awaitable<rooms::CoreResult> remove_from_space(
    std::shared_ptr<sdk::client::Client> client, std::string space_id, std::string room_id);

// Rewrites the child link as the server holds it now with `suggested` (when given) and the
// order changed: removed with `clear_order`, else set when given. `invalidId` "not a child of
// this space" when the space links no such child. The order text is written as given: the
// space's readers decide what to make of one outside the usual length and characters.
boost::asio::awaitable<rooms::CoreResult> update_space_child(
    std::shared_ptr<sdk::client::Client> client, std::string space_id, std::string room_id,
    std::optional<bool> suggested, std::optional<std::string> order, bool clear_order);

}  // namespace halvorsine::spaces
