#pragma once

// The client the timeline benchmarks work with: signed in nowhere (no server answers at its
// homeserver URL), over a sealed store of its own.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "sdk/client/client_builder.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::bench {

namespace detail {
// Made outside the coroutine that builds the client: g++ 12 mishandles braced temporaries
// inside one.
inline void set_up_bench_client(sdk::client::ClientBuilder& builder,
                                const std::filesystem::path& directory) {
  static const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  builder.homeserver_url("http://127.0.0.1:9")
      .store(sdk::store::StoreSettings{directory, "account",
                                       sdk::store::store_secret_from_passphrase(kKey)});
}

// The built client; none (and the reason on stderr) when it cannot be built.
inline boost::asio::awaitable<std::shared_ptr<sdk::client::Client>> build_bench_client(
    sdk::client::ClientBuilder& builder) {
  auto built = co_await builder.build();
  if (!built) {
    std::fprintf(stderr, "cannot build the client\n");
    co_return nullptr;
  }
  co_return *built;
}
}  // namespace detail

// Runs `body` (a coroutine taking the client) until it ends; false when the client could not
// be built.
template <class Body>
bool run_with_bench_client(const std::filesystem::path& directory, Body& body) {
  boost::asio::io_context io;
  sdk::client::ClientBuilder builder(io.get_executor());
  detail::set_up_bench_client(builder, directory);
  bool built = true;
  auto run = [&]() -> boost::asio::awaitable<void> {
    std::shared_ptr<sdk::client::Client> client = co_await detail::build_bench_client(builder);
    if (!client) {
      built = false;
      co_return;
    }
    co_await body(std::move(client));
  };
  boost::asio::co_spawn(io, run, boost::asio::detached);
  io.run();
  return built;
}

}  // namespace halvorsine::bench
