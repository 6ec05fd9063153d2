/*
 * Sends GET requests through the API client and turns the JSON answers into event texts. Each
 * coroutine awaits the client, hands its error on if the call fails, then checks or filters the
 * answer before serializing events. No state is kept between calls, so paging relies on the caller
 * passing back the token of the previous page.
 */
#include "sdk/timeline/focus_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/room_event_paths.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

// Keeps the list's order and skips entries that are not objects or lack a string event_id: three
// entries, one without an id, give two texts. A missing or non-array list gives none.
std::vector<std::string> event_texts(const json& answer, std::string_view key) {
  std::vector<std::string> texts;
  const auto* list = member_of(answer, key);
  if (!list || !list->is_array())
    return texts;
  for (const auto& event : *list)
    if (event.is_object() && string_member(event, "event_id"))
      texts.push_back(event.dump());
  return texts;
}

}  // namespace

// The ids are taken by value so the coroutine frame owns them across the suspension; `api` is only
// referenced and must outlive the awaitable.
boost::asio::awaitable<Expected<std::string, Error>> fetch_event(const api::ApiClient& api,
                                                                 std::string room_id,
                                                                 std::string event_id) {
  auto answer = co_await api.get(api::room_event_path(room_id, event_id));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  if (!answer->is_object() || !string_member(*answer, "event_id"))
    co_return unexpected(Error::local("the server answered no event"));
  co_return answer->dump();
}

boost::asio::awaitable<Expected<EventPage, Error>> fetch_thread_replies(
    const api::ApiClient& api, std::string room_id, std::string root,
    std::optional<std::string> from, std::uint32_t limit) {
  auto answer = co_await api.get(api::thread_replies_path(room_id, root, limit, from));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // Filtering can leave few or no events while `next` is set, so an empty page alone does not mean
  // the end.
  co_return EventPage{event_texts(*answer, "chunk"), string_member(*answer, "next_batch")};
}

boost::asio::awaitable<Expected<EventContext, Error>> fetch_event_context(const api::ApiClient& api,
                                                                          std::string room_id,
                                                                          std::string event_id,
                                                                          std::uint32_t limit) {
  auto path = api::ApiPath("/_matrix/client/v3/rooms")
                  .segment(room_id)
                  .segment("context")
                  .segment(event_id)
                  .query("limit", std::to_string(limit));
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  const auto* event = member_of(*answer, "event");
  // Unlike the lists around it, the event itself is required: without it the call fails even when
  // neighbours came back.
  if (!event || !event->is_object() || !string_member(*event, "event_id"))
    co_return unexpected(Error::local("the server answered no event"));
  EventContext context;
  context.before = event_texts(*answer, "events_before");
  context.event = event->dump();
  context.after = event_texts(*answer, "events_after");
  context.start = string_member(*answer, "start");
  context.end = string_member(*answer, "end");
  co_return context;
}

}  // namespace halvorsine::sdk::timeline
