/*
 * Both senders parse the queued JSON text, build a path that ends in the transaction id, PUT the
 * content and read the event id from the answer. Content they cannot use ends in a local error
 * before a request is made, and an API error is passed on unchanged for the queue to judge.
 */
#include "sdk/send_queue/room_send_request.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::send_queue {
namespace {

Expected<std::string, Error> event_id_of(const nlohmann::json& answer) {
  const auto id = answer.find("event_id");
  if (id == answer.end() || !id->is_string())
    return unexpected(Error::local("the server's answer has no event id"));
  return id->get<std::string>();
}

}  // namespace

boost::asio::awaitable<Expected<std::string, Error>> send_room_event(const api::ApiClient& api,
                                                                     const OutgoingEvent& event) {
  // With exceptions switched off, text that does not parse comes back as a discarded value.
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
  co_return event_id_of(*answer);
}

boost::asio::awaitable<Expected<std::string, Error>> send_room_redaction(
    const api::ApiClient& api, const OutgoingEvent& event) {
  auto content = nlohmann::json::parse(event.content, nullptr, false);
  // A discarded value is no object, so this also catches text that does not parse, and it must be
  // tested before the key is looked up.
  if (!content.is_object() || !content.contains("redacts") || !content["redacts"].is_string())
    co_return unexpected(Error::local("the queued redaction names no event"));
  const std::string target = content["redacts"].get<std::string>();
  // The target goes into the path, so the body keeps only the other fields, such as a reason.
  content.erase("redacts");
  auto path = api::ApiPath("/_matrix/client/v3/rooms")
                  .segment(event.room_id)
                  .segment("redact")
                  .segment(target)
                  .segment(event.transaction_id);
  auto answer = co_await api.put(std::move(path), std::move(content));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return event_id_of(*answer);
}

}  // namespace halvorsine::sdk::send_queue
