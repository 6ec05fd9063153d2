/*
 * Fetches one page of a space's hierarchy: it builds the path and query, awaits the GET, then
 * moves the room entries out of the answer. A caller reaches the following page by passing
 * next_batch back as from.
 */
#include "sdk/spaces/space_hierarchy_request.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::spaces {

boost::asio::awaitable<Expected<HierarchyPage, Error>> fetch_hierarchy_page(
    const api::ApiClient& api, ids::RoomId space_id, HierarchyPageRequest request) {
  api::ApiPath path("/_matrix/client/v1/rooms");
  path.segment(space_id.as_string()).segment("hierarchy");
  if (request.from)
    path.query("from", *request.from);
  path.query("limit", std::to_string(request.limit))
      .query("max_depth", std::to_string(request.max_depth))
      .query("suggested_only", request.suggested_only ? "true" : "false");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // The object test comes first because find is only meaningful on an object; the condition below
  // repeats it, so rooms is never dereferenced for another kind of answer.
  const auto rooms = answer->is_object() ? answer->find("rooms") : answer->end();
  if (!answer->is_object() || rooms == answer->end() || !rooms->is_array())
    co_return unexpected(api::malformed_answer("GET /_matrix/client/v1/rooms/{roomId}/hierarchy",
                                               "`rooms` is missing"));
  HierarchyPage page;
  for (auto& entry : *rooms)
    if (entry.is_object())
      page.rooms.push_back(std::move(entry));
  // Left unset when string_field gives null, so the caller has no token to continue with.
  if (const auto* next = api::string_field(*answer, "next_batch"))
    page.next_batch = *next;
  co_return page;
}

}  // namespace halvorsine::sdk::spaces
