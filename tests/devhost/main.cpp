// The dev host: the real core and the shell's command table without GTK, serving the built page
// and the command endpoints on 127.0.0.1 at a system-chosen port, with channels over one
// WebSocket per page. For tests and development only; never shipped.
//
// On start it prints one JSON line on standard output: {"url", "token", "enter"}. Opening
// "enter" (the entry page, the token in its fragment) in a browser sets the launch cookie and
// goes on to the page. Standard error carries diagnostics, never the token.
#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <variant>

#include "apps/desktop/lib/data_directory.hpp"
#include "core/client/client_environment.hpp"
#include "core/testing/test_rpc_class.hpp"
#include "sdk/api/homeserver_url.hpp"
#include "tests/devhost/devhost_options.hpp"
#include "tests/devhost/devhost_server.hpp"

namespace {

namespace asio = boost::asio;
using namespace halvorsine;

int fail(const std::string& reason) {
  std::fprintf(stderr, "halvorsine-devhost: %s\n", reason.c_str());
  return 1;
}

unsigned core_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = devhost::parse_options(argc, argv);
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "halvorsine-devhost: %s\n%s\n", reason->c_str(), devhost::kUsage);
    return 2;
  }
  const auto options = std::get<devhost::DevHostOptions>(std::move(parsed));
  std::error_code error;
  if (!std::filesystem::is_regular_file(options.page_dir / "index.html", error))
    return fail("the page folder holds no index.html: " + options.page_dir.string());
  // Resolved before the data directory becomes the current directory.
  devhost::PageFiles page(options.page_dir);

  if (options.test_class)
    testing::install_test_rpc_class();
  if (!options.call_discovery_url.empty()) {
    const auto place = sdk::api::parse_homeserver_url(options.call_discovery_url);
    if (!place)
      return fail("--call-discovery is no server address: " + options.call_discovery_url);
    auto environment = client::client_environment();
    environment.discovery_locator = [place = *place](const sdk::ids::ServerName&, bool) {
      return place;
    };
    environment.loopback_http_call_services = true;
    client::set_client_environment(environment);
  }
  if (auto failure = desktop::enter_data_directory(options.data_dir))
    return fail("the data directory cannot be used: " + *failure);

  // Destroyed in reverse: the core (whose threads may still post answers) before the
  // io_context that the answers go to.
  asio::io_context io;
  desktop::ShellManagedState state(core_threads());
  auto server = devhost::DevHostServer::open(io, state, std::move(page));
  if (auto* failure = std::get_if<std::string>(&server))
    return fail("cannot listen on 127.0.0.1: " + *failure);
  auto& running = *std::get<std::unique_ptr<devhost::DevHostServer>>(server);

  const std::string url = "http://127.0.0.1:" + std::to_string(running.port()) + "/";
  const auto& token = running.token();
  const nlohmann::json line = {
      {"url", url},
      {"token", token},
      {"enter", url + std::string(devhost::kEnterPath.substr(1)) + "#" + token}};
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "halvorsine-devhost: serving %s on %s\n", running.page_root().c_str(),
               url.c_str());

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
  running.start();
  io.run();
  return 0;
}
