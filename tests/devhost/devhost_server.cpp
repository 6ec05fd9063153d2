/*
 * Listens on the loopback address and runs a coroutine for each accepted connection, all sharing
 * one context. Opening and starting are separate steps, so the port and token can be read before
 * connections are served.
 */
#include "tests/devhost/devhost_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "tests/devhost/http_connection.hpp"

namespace halvorsine::devhost {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

asio::awaitable<void> accept_connections(tcp::acceptor& acceptor, DevHostContext& context) {
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::operation_aborted || !acceptor.is_open())
      co_return;
    // Other errors leave the listener open, so it accepts again.
    if (error)
      continue;
    asio::co_spawn(acceptor.get_executor(), serve_connection(std::move(socket), context),
                   asio::detached);
  }
}

}  // namespace

std::variant<std::unique_ptr<DevHostServer>, std::string> DevHostServer::open(
    asio::io_context& io, desktop::ShellManagedState& state, PageFiles page) {
  tcp::acceptor acceptor(io);
  boost::system::error_code error;
  // Port 0 asks the system for a free port, which the constructor reads back from the bound
  // acceptor.
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor.open(endpoint.protocol(), error);
  if (!error)
    acceptor.bind(endpoint, error);
  if (!error)
    acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    return error.message();
  return std::make_unique<DevHostServer>(std::move(acceptor), state, std::move(page));
}

// Members are initialised in the order they are declared: `port_` needs the acceptor in place, and
// the guard needs `port_`.
DevHostServer::DevHostServer(tcp::acceptor acceptor, desktop::ShellManagedState& state,
                             PageFiles page)
    : acceptor_(std::move(acceptor)),
      port_(acceptor_.local_endpoint().port()),
      context_{RequestGuard(port_, LaunchToken::generate()), std::move(page), state, {}, {}} {}

void DevHostServer::start() {
  // The coroutine keeps references to both members, so the server must outlive it.
  asio::co_spawn(acceptor_.get_executor(), accept_connections(acceptor_, context_), asio::detached);
}

}  // namespace halvorsine::devhost
