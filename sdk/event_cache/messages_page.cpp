/*
 * Asks a Matrix homeserver for one page of a room's history and turns the JSON answer into a
 * MessagesPage, handing on a failed request as its error and reading a badly shaped answer as an
 * empty or shorter page.
 */
#include "sdk/event_cache/messages_page.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::event_cache {

boost::asio::awaitable<Expected<MessagesPage, Error>> fetch_messages(const api::ApiClient& api,
                                                                     std::string room_id,
                                                                     std::string from,
                                                                     Direction direction,
                                                                     std::uint32_t limit) {
  auto path = api::ApiPath("/_matrix/client/v3/rooms")
                  .segment(room_id)
                  .segment("messages")
                  .query("dir", direction == Direction::backward ? "b" : "f")
                  .query("from", from)
                  .query("limit", std::to_string(limit));
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  MessagesPage page;
  // Read before `chunk`, so that a page without a usable event list still carries its token.
  if (const auto end = answer->find("end"); end != answer->end() && end->is_string())
    page.end = end->get<std::string>();
  const auto chunk = answer->find("chunk");
  if (chunk == answer->end() || !chunk->is_array())
    co_return page;
  for (const auto& event : *chunk) {
    if (!event.is_object())
      continue;
    const auto id = event.find("event_id");
    if (id == event.end() || !id->is_string() || !event.contains("type"))
      continue;
    // The event is serialised again from the parsed JSON, so its text need not match the server's
    // bytes.
    page.events.push_back({id->get<std::string>(), event.dump()});
  }
  co_return page;
}

}  // namespace halvorsine::sdk::event_cache
