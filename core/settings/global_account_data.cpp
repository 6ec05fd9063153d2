/*
 * Reads, writes and lists the signed-in account's global account data with direct requests to the
 * homeserver. Reading and writing first take the account's own user id from the client, and when
 * that fails the call ends before anything is sent. Listing needs no user id: it runs one filtered
 * sync and collects the event types from its answer. Nothing is kept between calls, and failures
 * come back converted to the core's error type.
 */
#include "core/settings/global_account_data.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/rpc/error_conversion.hpp"
#include "sdk/api/account_data.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/room_actions/room_action_errors.hpp"

namespace halvorsine::settings {
namespace {

// An initial sync that carries nothing but the account's own data: no rooms, no presence.
constexpr const char* kAccountDataOnlyFilter =
    R"({"presence":{"not_types":["*"]},"room":{"rooms":[]}})";

}  // namespace

boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>>
read_global_account_data(const sdk::client::Client& client, std::string type) {
  auto own = sdk::room_actions::own_user_of(client);
  if (!own)
    co_return unexpected(rpc::core_error_from_sdk(own.error()));
  auto fetched =
      co_await sdk::api::fetch_account_data(client.api(), std::move(*own), std::move(type));
  if (!fetched)
    co_return unexpected(rpc::core_error_from_sdk(fetched.error()));
  // The outer result says whether the request worked, the inner optional whether a document
  // exists. An absent document is therefore a success that holds none, not an error.
  if (!*fetched)
    co_return std::optional<records::SharedJson>();
  co_return std::optional<records::SharedJson>(records::SharedJson(std::move(**fetched)));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> write_global_account_data(
    const sdk::client::Client& client, std::string type, records::JsonValue content) {
  auto own = sdk::room_actions::own_user_of(client);
  if (!own)
    co_return unexpected(rpc::core_error_from_sdk(own.error()));
  auto written = co_await sdk::api::set_account_data(client.api(), std::move(*own), std::move(type),
                                                     std::move(content));
  if (!written)
    co_return unexpected(rpc::core_error_from_sdk(written.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<std::vector<std::string>, rpc::CoreError>> account_data_types(
    const sdk::client::Client& client) {
  sdk::api::ApiPath path("/_matrix/client/v3/sync");
  // Without a `since` token the server treats this as an initial sync. The zero timeout asks for
  // an immediate answer, and `offline` keeps the request from showing the user as online.
  path.query("filter", kAccountDataOnlyFilter)
      .query("full_state", "false")
      .query("set_presence", "offline")
      .query("timeout", "0");
  auto answer = co_await client.api().get(std::move(path));
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  std::vector<std::string> types;
  const auto* data =
      answer->is_object() ? sdk::api::object_field(*answer, "account_data") : nullptr;
  // The default iterator only fills the gap when there is no object; the condition below tests
  // `data` first, so it is never compared or dereferenced.
  const auto events = data ? data->find("events") : nlohmann::json::const_iterator();
  if (data && events != data->end() && events->is_array()) {
    for (const auto& event : *events) {
      if (const auto* type = event.is_object() ? sdk::api::string_field(event, "type") : nullptr)
        types.push_back(*type);
    }
  }
  // `unique` drops only neighbouring repeats, so the sort must come first: b, a, b becomes a, b, b
  // and then a, b.
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  co_return types;
}

}  // namespace halvorsine::settings
