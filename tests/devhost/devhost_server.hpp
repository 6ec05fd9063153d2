#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "tests/devhost/devhost_context.hpp"

namespace halvorsine::devhost {

// The dev host's listener on 127.0.0.1 at a port the system chooses, with a fresh launch token.
class DevHostServer {
 public:
  // Binds the listener; the server or the system's error text.
  static std::variant<std::unique_ptr<DevHostServer>, std::string> open(
      boost::asio::io_context& io, desktop::ShellManagedState& state, PageFiles page);

  DevHostServer(boost::asio::ip::tcp::acceptor acceptor, desktop::ShellManagedState& state,
                PageFiles page);

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return context_.guard.token().value(); }
  const std::filesystem::path& page_root() const { return context_.page.root(); }
  // Starts accepting connections on the listener's io_context.
  void start();

 private:
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  DevHostContext context_;
};

}  // namespace halvorsine::devhost
