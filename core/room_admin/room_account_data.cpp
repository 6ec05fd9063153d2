/*
 * Reads parse the stored event text and hand back its `content` member alone, while writes go to
 * the server and leave the store untouched here. The synchronous reader does the lookup and
 * parsing; the read coroutine finds the room, runs that reader through `run_blocking` and turns
 * its error into a `CoreError`. The write coroutine checks the type, then the room, then the own
 * user, and stops at the first failure, before a request is made.
 */
#include "core/room_admin/room_account_data.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/rooms/required_name.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_data_requests.hpp"

namespace halvorsine::room_admin {

using boost::asio::awaitable;

Expected<std::optional<records::SharedJson>, sdk::Error> stored_room_account_data(
    sdk::rooms::RoomStore& store, const std::string& room_id, const std::string& type) {
  auto stored = store.room_account_data(room_id, type);
  if (!stored)
    return unexpected(std::move(stored.error()));
  if (!*stored)
    return std::optional<records::SharedJson>();
  // With exceptions off, broken text parses to a discarded value, which is not an object and so
  // ends as none below.
  auto event = nlohmann::json::parse(**stored, nullptr, false);
  const auto content = event.is_object() ? event.find("content") : event.end();
  if (!event.is_object() || content == event.end())
    return std::optional<records::SharedJson>();
  // For `{"type":"t","content":{"a":1}}` the result is `{"a":1}`; the local event is dropped, so
  // its content can be moved out.
  return std::optional<records::SharedJson>(records::SharedJson(std::move(*content)));
}

awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>> room_account_data(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string type) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto store = client->room_store();
  if (!store)
    co_return unexpected(rpc::CoreError::sdk("the client has no open store"));
  const auto& id = (*room)->room_id().as_string();
  // Borrows `store`, `id` and `type` from the coroutine frame, which stays alive until the awaited
  // read returns.
  auto read = [&] { return stored_room_account_data(*store, id, type); };
  auto stored = co_await sdk::client::run_blocking(read);
  if (!stored)
    co_return unexpected(rpc::core_error_from_sdk(stored.error()));
  co_return std::move(*stored);
}

awaitable<rooms::CoreResult> set_room_account_data(std::shared_ptr<sdk::client::Client> client,
                                                   std::string room_id, std::string type,
                                                   records::SharedJson content) {
  if (auto named = rooms::required_name(type, "account data type"); !named)
    co_return unexpected(std::move(named.error()));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto own = sdk::room_actions::own_user_of(*client);
  if (!own)
    co_return unexpected(rpc::core_error_from_sdk(own.error()));
  auto written = co_await sdk::room_actions::set_room_account_data_request(
      client->api(), std::move(*own), (*room)->room_id(), std::move(type), *content);
  co_return rooms::done_or_error(written);
}

}  // namespace halvorsine::room_admin
