#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/timeline_kind.hpp"
#include "core/rpc/core_error.hpp"
#include "core/timeline/room_timeline.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::timeline {

// A new live timeline of the room for `kind`, with the program's event filter. Looks the room
// up first (`invalidId`, `unknownRoom`), then the kind's event id (`invalidId`); a timeline the
// Matrix layer cannot build (the focused event cannot be loaded) is `sdk`.
boost::asio::awaitable<Expected<std::shared_ptr<RoomTimeline>, rpc::CoreError>> build_room_timeline(
    std::shared_ptr<client::ClientState> state, std::string room_id, records::TimelineKind kind);

}  // namespace halvorsine::timeline
