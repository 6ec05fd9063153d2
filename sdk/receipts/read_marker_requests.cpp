/*
 * Builds and sends the three requests that change read state. Each coroutine assembles a body and
 * a path, awaits one call on the API client and reduces the answer to Unit or the error, so
 * whatever the server replies on success is dropped. None of them looks at or updates stored
 * state; that is left to the callers.
 */
#include "sdk/receipts/read_marker_requests.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::receipts {
namespace {

// Bodies are built outside the coroutines: g++ 12 miscompiles braced JSON with literals there.
nlohmann::json read_markers_body(const std::string& fully_read,
                                 const std::optional<std::string>& read,
                                 const std::optional<std::string>& read_private) {
  // The fully-read id is sent in every case, while a receipt not given is left out instead of sent
  // as null: with only a private receipt for $e the body is {"m.fully_read": "$e",
  // "m.read.private": "$e"}.
  nlohmann::json body{{"m.fully_read", fully_read}};
  if (read)
    body["m.read"] = *read;
  if (read_private)
    body["m.read.private"] = *read_private;
  return body;
}

nlohmann::json receipt_body(const std::optional<std::string>& thread_root) {
  // A default-constructed json is null, so the explicit object makes an unthreaded receipt send {}
  // as its body.
  nlohmann::json body = nlohmann::json::object();
  if (thread_root)
    body["thread_id"] = *thread_root;
  return body;
}

nlohmann::json marked_unread_body(bool unread) {
  return {{"unread", unread}};
}

}  // namespace

boost::asio::awaitable<Expected<Unit, Error>> post_read_markers(
    const api::ApiClient& api, const std::string& room_id, const std::string& fully_read,
    const std::optional<std::string>& read, const std::optional<std::string>& read_private) {
  auto body = read_markers_body(fully_read, read, read_private);
  auto path = api::ApiPath("/_matrix/client/v3/rooms").segment(room_id).segment("read_markers");
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> post_receipt(
    const api::ApiClient& api, const std::string& room_id, const std::string& receipt_type,
    const std::optional<std::string>& thread_root, const std::string& event_id) {
  auto body = receipt_body(thread_root);
  // Receipt type and event id travel in the path; only the thread goes in the body.
  auto path = api::ApiPath("/_matrix/client/v3/rooms")
                  .segment(room_id)
                  .segment("receipt")
                  .segment(receipt_type)
                  .segment(event_id);
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> put_marked_unread(const api::ApiClient& api,
                                                                const std::string& user_id,
                                                                const std::string& room_id,
                                                                bool unread) {
  auto path = api::ApiPath("/_matrix/client/v3/user")
                  .segment(user_id)
                  .segment("rooms")
                  .segment(room_id)
                  .segment("account_data")
                  .segment("m.marked_unread");
  // Clearing the flag writes unread as false and does not remove the account data.
  auto answer = co_await api.put(std::move(path), marked_unread_body(unread));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::receipts
