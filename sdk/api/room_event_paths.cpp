/*
 * Builds the paths for fetching one room event and for paging through a thread's replies; ids go
 * in as separate path segments, and no request is made here.
 */
#include "sdk/api/room_event_paths.hpp"

namespace halvorsine::sdk::api {

ApiPath room_event_path(const std::string& room_id, const std::string& event_id) {
  return ApiPath("/_matrix/client/v3/rooms").segment(room_id).segment("event").segment(event_id);
}

ApiPath thread_replies_path(const std::string& room_id, const std::string& root,
                            std::uint32_t limit, const std::optional<std::string>& from) {
  auto path = ApiPath("/_matrix/client/v1/rooms")
                  .segment(room_id)
                  .segment("relations")
                  .segment(root)
                  .segment("m.thread")
                  .query("dir", "b")
                  .query("limit", std::to_string(limit));
  // Without a token the parameter is absent, and dir=b then starts at the newest reply.
  if (from)
    path.query("from", *from);
  return path;
}

}  // namespace halvorsine::sdk::api
