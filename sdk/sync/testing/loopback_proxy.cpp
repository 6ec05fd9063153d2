#include "sdk/sync/testing/loopback_proxy.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvorsine::sdk::sync::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Session {
  explicit Session(asio::io_context& io) : client(io), upstream(io) {}
  void close() {
    boost::system::error_code ignored;
    client.close(ignored);
    upstream.close(ignored);
  }
  tcp::socket client;
  tcp::socket upstream;
};

// Forwards from `from` to `to`, handing each piece to `seen` first (when given).
asio::awaitable<void> pump(std::shared_ptr<Session> session, tcp::socket& from, tcp::socket& to,
                           std::function<void(std::string_view)> seen) {
  std::array<char, 16384> buffer;
  try {
    for (;;) {
      const auto n = co_await from.async_read_some(asio::buffer(buffer), asio::use_awaitable);
      if (seen)
        seen(std::string_view(buffer.data(), n));
      co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::use_awaitable);
    }
  } catch (const boost::system::system_error&) {
  }
  session->close();
}

}  // namespace

struct LoopbackProxy::Impl {
  explicit Impl(unsigned short target) : target(target), acceptor(io) {
    listen(0);
    port = acceptor.local_endpoint().port();
    thread = std::thread([this] { io.run(); });
  }

  ~Impl() {
    work.reset();
    run_on_io([this] { shut(); });
    io.stop();
    thread.join();
  }

  void listen(unsigned short on) {
    acceptor.open(tcp::v4());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind({asio::ip::make_address("127.0.0.1"), on});
    acceptor.listen();
    asio::co_spawn(io, accept_loop(), asio::detached);
  }

  asio::awaitable<void> accept_loop() {
    try {
      for (;;) {
        auto session = std::make_shared<Session>(io);
        co_await acceptor.async_accept(session->client, asio::use_awaitable);
        co_await session->upstream.async_connect({asio::ip::make_address("127.0.0.1"), target},
                                                 asio::use_awaitable);
        sessions.push_back(session);
        auto keep = [this](std::string_view piece) {
          std::lock_guard lock(sent_mutex);
          sent.append(piece);
        };
        asio::co_spawn(io, pump(session, session->client, session->upstream, keep), asio::detached);
        asio::co_spawn(io, pump(session, session->upstream, session->client, nullptr),
                       asio::detached);
      }
    } catch (const boost::system::system_error&) {
      // the listener was closed
    }
  }

  void shut() {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    for (const auto& weak : sessions) {
      if (auto session = weak.lock())
        session->close();
    }
    sessions.clear();
  }

  template <class Work>
  void run_on_io(Work work) {
    std::promise<void> done;
    asio::post(io, [&] {
      work();
      done.set_value();
    });
    done.get_future().wait();
  }

  unsigned short target;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::acceptor acceptor;
  std::vector<std::weak_ptr<Session>> sessions;
  unsigned short port = 0;
  mutable std::mutex sent_mutex;
  std::string sent;  // everything clients sent, guarded by `sent_mutex`
  std::thread thread;
};

LoopbackProxy::LoopbackProxy(unsigned short target_port)
    : impl_(std::make_unique<Impl>(target_port)) {}

LoopbackProxy::~LoopbackProxy() = default;

unsigned short LoopbackProxy::port() const {
  return impl_->port;
}

void LoopbackProxy::go_down() {
  impl_->run_on_io([this] { impl_->shut(); });
}

void LoopbackProxy::come_back() {
  impl_->run_on_io([this] { impl_->listen(impl_->port); });
}

std::size_t LoopbackProxy::sent_count(std::string_view text) const {
  std::lock_guard lock(impl_->sent_mutex);
  std::size_t count = 0;
  for (auto at = impl_->sent.find(text); at != std::string::npos;
       at = impl_->sent.find(text, at + text.size()))
    ++count;
  return count;
}

}  // namespace halvorsine::sdk::sync::testing
