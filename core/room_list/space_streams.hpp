#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/space_graph.hpp"
#include "core/records/space_summary.hpp"
#include "core/rpc/listener.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/spaces/space_child_link.hpp"

namespace halvorsine::room_list {

// The wire link of one child link.
records::SpaceLink space_link_record(const sdk::spaces::SpaceChildLink& link);

// The joined spaces of the store, in its room order, as the space lists show them; with
// `top_level_only`, without the spaces that another joined space lists as a child. Blocking.
std::vector<records::SpaceSummary> joined_spaces(sdk::rooms::RoomStore& store, bool top_level_only);

// The space list of one listener: one reset with the joined spaces at once, then one more each
// time a write that touches a space changes the list. Ends when the client's store goes away.
boost::asio::awaitable<void> spaces_stream(std::weak_ptr<client::ClientState> state,
                                           rpc::Listener listener, bool top_level_only);

}  // namespace halvorsine::room_list
