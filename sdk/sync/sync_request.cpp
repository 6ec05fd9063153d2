#include "sdk/sync/sync_request.hpp"

#include <nlohmann/json.hpp>

#include "sdk/sync/sync_filter.hpp"

namespace halvorsine::sdk::sync {

boost::asio::awaitable<Expected<nlohmann::json, Error>> request_sync(const api::ApiClient& api,
                                                                     const SyncRequest& request) {
  api::ApiPath path("/_matrix/client/v3/sync");
  if (request.since) {
    path.query("filter", request.filter_id);
    path.query("since", *request.since);
  } else {
    // A filter given as JSON in place of an id: the server tells the two apart by the brace.
    path.query("filter", first_sync_filter_definition().dump());
  }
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
