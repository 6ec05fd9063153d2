#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::sync {

struct SyncRequest {
  std::optional<std::string> since;  // none for the first sync of the store
  std::string filter_id;  // the uploaded filter, for every sync after the first
  // How long the server may hold the request open while nothing happens.
  std::chrono::milliseconds timeout{0};
  // How long the whole exchange may take, answer included.
  std::chrono::milliseconds exchange_timeout{0};
};

// GET /_matrix/client/v3/sync with the filter, the token and the long-poll time-out; asks for
// the state at the end of each timeline (`use_state_after`), which a server that does not
// know the option ignores. The first sync (no token) sends the leaner first-sync filter inline
// in place of the uploaded one. The answer's JSON as it is.
boost::asio::awaitable<Expected<nlohmann::json, Error>> request_sync(const api::ApiClient& api,
                                                                     const SyncRequest& request);

}  // namespace halvorsine::sdk::sync
