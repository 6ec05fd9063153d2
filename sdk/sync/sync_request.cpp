#include "sdk/sync/sync_request.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::sync {

boost::asio::awaitable<Expected<nlohmann::json, Error>> request_sync(const api::ApiClient& api,
                                                                     const SyncRequest& request) {
  api::ApiPath path("/_matrix/client/v3/sync");
  path.query("filter", request.filter_id);
  if (request.since)
    path.query("since", *request.since);
  path.query("timeout", std::to_string(request.timeout.count()));
  path.query("use_state_after", "true");
  auto answer = co_await api.get(std::move(path), api::Access::access_token, request.exchange_timeout);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  if (!answer->is_object()) {
    co_return unexpected(Error::local("the sync answer is not a JSON object"));
  }
  co_return std::move(*answer);
}

}  // namespace halvorsine::sdk::sync
