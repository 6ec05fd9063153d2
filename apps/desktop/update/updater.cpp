/*
 * Turns the build's settings into a checked configuration and runs update passes with it on an
 * executor. A pass goes from the manifest to a version comparison, the package download and the
 * staging with its signature check, and ends at the first step that fails or finds nothing.
 * Failures travel as plain strings, which the loop logs before it tries again later. The
 * PendingUpdate is shared with the caller: once it is filled, later passes end before any request.
 */
#include "apps/desktop/update/updater.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <cstdio>
#include <memory>
#include <variant>

#include "apps/desktop/lib/trim_white_space.hpp"
#include "apps/desktop/update/release_manifest.hpp"
#include "apps/desktop/update/staged_package.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::desktop {

namespace {

namespace asio = boost::asio;

// Packages are held whole in memory before they are staged.
constexpr std::size_t kMaxPackageSize = 512u * 1024 * 1024;

bool is_success(unsigned status) {
  return status >= 200 && status < 300;
}

void log_update_line(std::string_view text) {
  std::fprintf(stderr, "[update] %.*s\n", static_cast<int>(text.size()), text.data());
}

struct Fetched {
  unsigned status = 0;
  std::string body;
};

// A string means that the exchange itself failed. An error status such as 500 still comes back as
// Fetched, so callers must test the status before they use the body.
asio::awaitable<std::variant<Fetched, std::string>> fetch(sdk::http::HttpClient& http,
                                                          std::string url) {
  sdk::http::Request request;
  request.url = std::move(url);
  auto answer = co_await http.send(std::move(request));
  if (!answer)
    co_return answer.error().message();
  co_return Fetched{answer->status, std::move(answer->body)};
}

}  // namespace

std::optional<UpdaterConfig> updater_config(std::string_view package_url,
                                            std::string_view public_key,
                                            std::string_view running_version,
                                            std::filesystem::path staging) {
  // Trimmed before the test for empty, so a setting of blanks or line ends turns updates off
  // without a log line.
  public_key = trim_white_space(public_key);
  package_url = trim_white_space(package_url);
  if (public_key.empty() || package_url.empty())
    return std::nullopt;
  auto key = read_minisign_key(public_key);
  if (auto* failure = std::get_if<std::string>(&key)) {
    log_update_line(*failure);
    return std::nullopt;
  }
  auto endpoint = std::string(package_url) + "/" + std::string(update_channel(running_version)) +
                  "/latest.json";
  if (!boost::urls::parse_absolute_uri(endpoint))
    return std::nullopt;
  return UpdaterConfig{std::move(endpoint), std::get<MinisignKey>(key),
                       std::string(running_version), std::move(staging)};
}

asio::awaitable<std::optional<std::string>> run_update_check(
    const UpdaterConfig& config, sdk::http::HttpClient& http, PendingUpdate& pending,
    const std::function<void()>& announce) {
  if (pending.ready())
    co_return std::nullopt;

  auto manifest = co_await fetch(http, config.endpoint);
  if (auto* failure = std::get_if<std::string>(&manifest))
    co_return *failure;
  const auto& answer = std::get<Fetched>(manifest);
  // Tested before is_success, which also accepts 204: the empty body would otherwise be read as a
  // manifest and reported as a failure.
  if (answer.status == 204)
    co_return std::nullopt;
  if (!is_success(answer.status))
    co_return "the release manifest answered status " + std::to_string(answer.status);
  auto read = read_release_manifest(answer.body, update_platform());
  if (auto* failure = std::get_if<std::string>(&read))
    co_return *failure;
  const auto offer = std::get<ReleaseOffer>(std::move(read));
  // With 26.12.1 running, an offer of 26.12.1 or 26.11.0 ends here and its package is never
  // requested.
  if (!is_newer_version(offer.version, config.running_version))
    co_return std::nullopt;

  auto download = co_await fetch(http, offer.url);
  if (auto* failure = std::get_if<std::string>(&download))
    co_return "cannot download the update: " + *failure;
  auto& package = std::get<Fetched>(download);
  if (!is_success(package.status))
    co_return "the update's package answered status " + std::to_string(package.status);
  auto staged =
      stage_signed_package(config.staging, std::move(package.body), offer.signature, config.key);
  if (auto* failure = std::get_if<std::string>(&staged))
    co_return *failure;

  // Filled before announce runs, so a callback that looks at pending finds the update there.
  pending.put(DownloadedUpdate{offer.version, std::get<std::filesystem::path>(staged)});
  announce();
  co_return std::nullopt;
}

void start_update_loop(asio::any_io_executor executor, UpdaterConfig config, PendingUpdate& pending,
                       std::function<void()> announce,
                       std::chrono::steady_clock::duration interval) {
  sdk::http::HttpClientOptions options;
  options.max_response_body = kMaxPackageSize;
  // A package download may take longer than one API request.
  options.timeout = std::chrono::minutes(10);
  auto http = std::make_shared<sdk::http::HttpClient>(executor, options);
  // The lambda captures nothing and takes all it needs as parameters: those are kept in the
  // coroutine's frame, while captures would die with the lambda when start_update_loop returns.
  auto loop = [](std::shared_ptr<sdk::http::HttpClient> http, UpdaterConfig config,
                 PendingUpdate* pending, std::function<void()> announce,
                 std::chrono::steady_clock::duration interval) -> asio::awaitable<void> {
    // Done once, ahead of the first pass, so it cannot remove a package that this run has already
    // put into pending.
    clear_staging(config.staging);
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
      if (auto failure = co_await run_update_check(config, *http, *pending, announce))
        log_update_line(*failure);
      // The interval counts from the end of a pass, so a slow download delays the next pass and
      // two never overlap.
      timer.expires_after(interval);
      co_await timer.async_wait(asio::use_awaitable);
    }
  };
  asio::co_spawn(executor,
                 loop(std::move(http), std::move(config), &pending, std::move(announce), interval),
                 asio::detached);
}

}  // namespace halvorsine::desktop
