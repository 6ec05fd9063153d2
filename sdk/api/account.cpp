/*
 * Asks the server who the access token belongs to, and ends its session. Both calls pass the
 * errors of the request on unchanged; a whoami answer must then also carry a well-formed user id,
 * or it becomes a local error.
 */
#include "sdk/api/account.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

constexpr std::string_view kWhoAmI = "GET /_matrix/client/v3/account/whoami";

Expected<WhoAmI, Error> read_whoami(const nlohmann::json& answer) {
  const std::string* user_id = string_field(answer, "user_id");
  if (!user_id)
    return unexpected(malformed_answer(kWhoAmI, "`user_id` is missing"));
  auto parsed = ids::parse_user_id(*user_id);
  if (!parsed)
    return unexpected(malformed_answer(kWhoAmI, "`user_id` is invalid: " + parsed.error()));
  WhoAmI result{std::move(*parsed), std::nullopt, false};
  if (const auto* device_id = string_field(answer, "device_id"))
    result.device_id = *device_id;
  // A missing or non-boolean `is_guest` leaves the default of false instead of failing the call.
  if (const auto guest = answer.find("is_guest"); guest != answer.end() && guest->is_boolean()) {
    result.is_guest = guest->get<bool>();
  }
  return result;
}

}  // namespace

boost::asio::awaitable<Expected<WhoAmI, Error>> whoami(const ApiClient& api) {
  auto answer = co_await api.get(ApiPath("/_matrix/client/v3/account/whoami"));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_whoami(*answer);
}

boost::asio::awaitable<Expected<Unit, Error>> logout(const ApiClient& api) {
  auto answer = co_await api.post(ApiPath("/_matrix/client/v3/logout"), nlohmann::json::object());
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // Nothing in the answer is used, though its body must still have parsed as JSON for `post` to
  // succeed.
  co_return Unit{};
}

}  // namespace halvorsine::sdk::api
