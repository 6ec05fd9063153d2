/*
 * Builds the nested search body from the inside out, posts it and returns the answer or the error
 * without reading either.
 */
#include "sdk/api/message_search.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {

boost::asio::awaitable<Expected<nlohmann::json, Error>> search_room_events(
    const ApiClient& api, std::string term, const std::optional<ids::RoomId>& room) {
  nlohmann::json criteria = {{"search_term", std::move(term)}};
  // Without a room there is no `filter` key; with one, `rooms` is still a list.
  if (room)
    criteria["filter"] = {{"rooms", nlohmann::json::array({room->as_string()})}};
  nlohmann::json body = {{"search_categories", {{"room_events", std::move(criteria)}}}};
  co_return co_await api.post(ApiPath("/_matrix/client/v3/search"), std::move(body));
}

}  // namespace halvorsine::sdk::api
