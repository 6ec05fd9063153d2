#include "sdk/send_queue/room_send_request.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::send_queue {

boost::asio::awaitable<Expected<std::string, Error>> send_room_event(const api::ApiClient& api,
                                                                     const OutgoingEvent& event) {
  auto content = nlohmann::json::parse(event.content, nullptr, false);
  if (content.is_discarded())
    co_return unexpected(Error::local("the queued content is not JSON"));
  auto path = api::ApiPath("/_matrix/client/v3/rooms")
                  .segment(event.room_id)
                  .segment("send")
                  .segment(event.event_type)
                  .segment(event.transaction_id);
  auto answer = co_await api.put(std::move(path), std::move(content));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  const auto id = answer->find("event_id");
  if (id == answer->end() || !id->is_string())
    co_return unexpected(Error::local("the server's answer has no event id"));
  co_return id->get<std::string>();
}

}  // namespace halvorsine::sdk::send_queue
