#include "sdk/send_queue/related_events.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::send_queue {

boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_room_event(
    const api::ApiClient& api, const std::string& room_id, const std::string& event_id) {
  auto path =
      api::ApiPath("/_matrix/client/v3/rooms").segment(room_id).segment("event").segment(event_id);
  co_return co_await api.get(std::move(path));
}

boost::asio::awaitable<std::string> latest_thread_event(const api::ApiClient& api,
                                                        const std::string& room_id,
                                                        const std::string& root) {
  auto path = api::ApiPath("/_matrix/client/v1/rooms")
                  .segment(room_id)
                  .segment("relations")
                  .segment(root)
                  .segment("m.thread")
                  .query("dir", "b")
                  .query("limit", "1");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return root;
  const nlohmann::json::json_pointer newest("/chunk/0/event_id");
  if (!answer->contains(newest) || !answer->at(newest).is_string())
    co_return root;
  co_return answer->at(newest).get<std::string>();
}

}  // namespace halvorsine::sdk::send_queue
