#include "core/profile/ignored_users.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/settings/global_account_data.hpp"

namespace halvorsine::profile {
namespace {

constexpr const char* kIgnoredUserListType = "m.ignored_user_list";

// The list as the homeserver holds it now. Changes build on the server's copy, never on the
// stored one: the store may not have synced the list yet, or may hold one from before our last
// write, and writing a change over either would drop ignores. A list that is not shaped as the
// standard says fails, so that nothing is written over it.
boost::asio::awaitable<Expected<nlohmann::json, rpc::CoreError>> current_ignore_list(
    const sdk::client::Client& client) {
  auto content = co_await settings::read_global_account_data(client, kIgnoredUserListType);
  if (!content)
    co_return unexpected(std::move(content.error()));
  if (!*content)
    co_return nlohmann::json{{"ignored_users", nlohmann::json::object()}};
  nlohmann::json list = ***content;
  if (!list.is_object())
    co_return unexpected(rpc::CoreError::sdk("the ignored-user list is not a JSON object"));
  auto users = list.find("ignored_users");
  if (users == list.end())
    list["ignored_users"] = nlohmann::json::object();
  else if (!users->is_object())
    co_return unexpected(
        rpc::CoreError::sdk("the ignored-user list's users are not a JSON object"));
  co_return list;
}

}  // namespace

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> ignore_user(
    const sdk::client::Client& client, const std::string& user_id) {
  auto id = client::parse_user_id(user_id);
  if (!id)
    co_return unexpected(std::move(id.error()));
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  if (*own == *id)
    co_return unexpected(rpc::CoreError::sdk("can't ignore the logged-in user"));
  auto list = co_await current_ignore_list(client);
  if (!list)
    co_return unexpected(std::move(list.error()));
  (*list)["ignored_users"][id->as_string()] = nlohmann::json::object();
  co_return co_await settings::write_global_account_data(client, kIgnoredUserListType,
                                                         std::move(*list));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> unignore_user(
    const sdk::client::Client& client, const std::string& user_id) {
  auto id = client::parse_user_id(user_id);
  if (!id)
    co_return unexpected(std::move(id.error()));
  auto list = co_await current_ignore_list(client);
  if (!list)
    co_return unexpected(std::move(list.error()));
  if ((*list)["ignored_users"].erase(id->as_string()) == 0)
    co_return Unit{};
  co_return co_await settings::write_global_account_data(client, kIgnoredUserListType,
                                                         std::move(*list));
}

}  // namespace halvorsine::profile
