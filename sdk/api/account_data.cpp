/*
 * Reads and replaces one type of a user's global account data, with one helper building the
 * address for both calls. Only the read turns an error into a plain result, since having no data
 * is an answer there and not a failure.
 */
#include "sdk/api/account_data.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

ApiPath account_data_path(const ids::UserId& user_id, const std::string& type) {
  ApiPath path("/_matrix/client/v3/user");
  path.segment(user_id.as_string()).segment("account_data").segment(type);
  return path;
}

}  // namespace

boost::asio::awaitable<Expected<std::optional<nlohmann::json>, Error>> fetch_account_data(
    const ApiClient& api, ids::UserId user_id, std::string type) {
  auto answer = co_await api.get(account_data_path(user_id, type));
  if (!answer) {
    const auto* matrix = answer.error().matrix_error();
    // The Matrix error code decides, not the status alone: a failure without one, or with another
    // code, is passed on as an error.
    if (matrix && matrix->errcode == "M_NOT_FOUND")
      co_return std::optional<nlohmann::json>();
    co_return unexpected(std::move(answer.error()));
  }
  // An empty object from the server is still a value here, unlike the none above.
  co_return std::optional<nlohmann::json>(std::move(*answer));
}

boost::asio::awaitable<Expected<Unit, Error>> set_account_data(const ApiClient& api,
                                                               ids::UserId user_id,
                                                               std::string type,
                                                               nlohmann::json content) {
  auto answer = co_await api.put(account_data_path(user_id, type), std::move(content));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::api
