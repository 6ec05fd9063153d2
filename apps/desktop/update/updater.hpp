#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/update/minisign.hpp"
#include "apps/desktop/update/pending_update.hpp"

namespace halvorsine::sdk::http {
class HttpClient;
}

namespace halvorsine::desktop {

// What the update task works with: where the manifest is, the key packages must be signed with,
// the running version, and the folder downloads are staged in.
struct UpdaterConfig {
  std::string endpoint;
  MinisignKey key;
  std::string running_version;
  std::filesystem::path staging;
};

// The update task's configuration from the build's settings: `package_url` (the release
// registry's address of the program, without a trailing slash) and `public_key` (a minisign
// public key). None when either is blank — then no update task runs and no request is made —
// or unusable (a line on standard error says so).
std::optional<UpdaterConfig> updater_config(std::string_view package_url,
                                            std::string_view public_key,
                                            std::string_view running_version,
                                            std::filesystem::path staging);

// One pass: nothing while an update waits; otherwise fetches the manifest and, for a newer
// release, downloads its package, keeps it only when its signature holds, fills `pending` and
// calls `announce`. Answers the pass's failure, or none (also for "no update").
boost::asio::awaitable<std::optional<std::string>> run_update_check(
    const UpdaterConfig& config, sdk::http::HttpClient& http, PendingUpdate& pending,
    const std::function<void()>& announce);

// Runs a pass at once and then every `interval` for the life of the process, writing each
// failure as an "[update] " line to standard error. `pending` must outlive the task.
void start_update_loop(boost::asio::any_io_executor executor, UpdaterConfig config,
                       PendingUpdate& pending, std::function<void()> announce,
                       std::chrono::steady_clock::duration interval = std::chrono::minutes(10));

}  // namespace halvorsine::desktop
