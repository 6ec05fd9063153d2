/*
 * Sends the account requests that the server may answer with a demand for further authentication.
 * Each public function builds its own JSON body and hands it to `send_guarded`, which adds the
 * authentication data and posts it. Nothing is kept between tries, so a caller that repeats a
 * refused request with `auth` must pass the same arguments again.
 */
#include "sdk/api/account_management.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

// Sends a guarded request, with `auth` only when there is authentication data.
boost::asio::awaitable<Expected<Unit, Error>> send_guarded(const ApiClient& api, ApiPath path,
                                                           json body,
                                                           const std::optional<UiaAuthData>& auth) {
  // The key is left out on a first try, not sent as null; the server's 401 with its authentication
  // flows then returns to the caller as an error.
  if (auth)
    body["auth"] = auth->as_json();
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace

boost::asio::awaitable<Expected<Unit, Error>> change_password(const ApiClient& api,
                                                              std::string new_password,
                                                              std::optional<UiaAuthData> auth) {
  json body = {{"new_password", std::move(new_password)}, {"logout_devices", true}};
  // `auth` is passed by reference and lives in this coroutine's frame, which waits here until the
  // request is done.
  co_return co_await send_guarded(api, ApiPath("/_matrix/client/v3/account/password"),
                                  std::move(body), auth);
}

boost::asio::awaitable<Expected<Unit, Error>> deactivate_account(const ApiClient& api, bool erase,
                                                                 std::optional<UiaAuthData> auth) {
  json body = {{"erase", erase}};
  co_return co_await send_guarded(api, ApiPath("/_matrix/client/v3/account/deactivate"),
                                  std::move(body), auth);
}

boost::asio::awaitable<Expected<Unit, Error>> delete_devices(const ApiClient& api,
                                                             std::vector<std::string> device_ids,
                                                             std::optional<UiaAuthData> auth) {
  json body = {{"devices", std::move(device_ids)}};
  co_return co_await send_guarded(api, ApiPath("/_matrix/client/v3/delete_devices"),
                                  std::move(body), auth);
}

}  // namespace halvorsine::sdk::api
