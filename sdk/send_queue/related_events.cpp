/*
 * Two lookups through the API client: one hands the answer or error on as it is, the other turns
 * every failure into the thread's root.
 */
#include "sdk/send_queue/related_events.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/room_event_paths.hpp"

namespace halvorsine::sdk::send_queue {

boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_room_event(
    const api::ApiClient& api, const std::string& room_id, const std::string& event_id) {
  co_return co_await api.get(api::room_event_path(room_id, event_id));
}

boost::asio::awaitable<std::string> latest_thread_event(const api::ApiClient& api,
                                                        const std::string& room_id,
                                                        const std::string& root) {
  auto answer = co_await api.get(api::thread_replies_path(room_id, root, 1));
  if (!answer)
    co_return root;
  const nlohmann::json::json_pointer newest("/chunk/0/event_id");
  // An empty chunk or a missing id makes contains false, so at() is only reached for a path that
  // exists.
  if (!answer->contains(newest) || !answer->at(newest).is_string())
    co_return root;
  co_return answer->at(newest).get<std::string>();
}

}  // namespace halvorsine::sdk::send_queue
