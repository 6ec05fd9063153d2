#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/api/api_path.hpp"

// The requests for one event of a room and for the replies of a thread, which the timelines and
// the messages that relate to events both make.
namespace halvorsine::sdk::api {

// GET /rooms/{room_id}/event/{event_id}.
ApiPath room_event_path(const std::string& room_id, const std::string& event_id);

// GET /rooms/{room_id}/relations/{root}/m.thread, newest first, `limit` at a time, from the
// pagination token `from` when there is one.
ApiPath thread_replies_path(const std::string& room_id, const std::string& root,
                            std::uint32_t limit, const std::optional<std::string>& from = {});

}  // namespace halvorsine::sdk::api
