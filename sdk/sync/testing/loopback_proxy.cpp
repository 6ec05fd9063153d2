/*
 * Forwards TCP connections from a loopback port to a target port on the same machine, and lets a
 * caller cut, restore or stall the traffic. One thread runs the io context; an accepted client is
 * paired with an upstream connection, and two coroutines, one per direction, share that session.
 * The control calls post their work to the thread and wait for it, while the recorded client bytes
 * have a mutex and the count of held connections is atomic.
 */
#include "sdk/sync/testing/loopback_proxy.hpp"

#include <array>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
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

// Forwards from `from` to `to`.
asio::awaitable<void> pump(std::shared_ptr<Session> session, tcp::socket& from, tcp::socket& to) {
  // The coroutine's own share of the session keeps both socket references valid while it is
  // suspended.
  std::array<char, 16384> buffer;
  try {
    for (;;) {
      const auto n = co_await from.async_read_some(asio::buffer(buffer), asio::use_awaitable);
      co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::use_awaitable);
    }
  } catch (const boost::system::system_error&) {
  }
  // End of stream arrives as an exception too, so either direction ending closes both sockets,
  // which makes the opposite pump's pending operation fail and end.
  session->close();
}

}  // namespace

struct LoopbackProxy::Impl {
  explicit Impl(unsigned short target) : target(target), acceptor(io) {
    // Port 0 lets the system choose a free port; it is read back before the thread starts and
    // kept, so that a later listen can take the same one.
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
    // Lets a reopened listener bind the same port while closed connections still linger in the
    // system.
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
        asio::co_spawn(io, pump_towards_server(session), asio::detached);
        asio::co_spawn(io, pump(session, session->upstream, session->client), asio::detached);
      }
    } catch (const boost::system::system_error&) {
      // the listener was closed
    }
  }

  // Like `pump`, keeping what the client sends, and holding it while the proxy stalls.
  asio::awaitable<void> pump_towards_server(std::shared_ptr<Session> session) {
    std::array<char, 16384> buffer;
    bool held = false;
    try {
      for (;;) {
        // Checked before a read, so a chunk is never split: with an allowance of 100 and a first
        // read of 300 bytes, all 300 go through and the next pass holds.
        while (stalled && passed >= allowance) {
          held = true;
          boost::system::error_code woken;
          co_await gate.async_wait(asio::redirect_error(asio::use_awaitable, woken));
        }
        const auto n =
            co_await session->client.async_read_some(asio::buffer(buffer), asio::use_awaitable);
        {
          std::lock_guard lock(sent_mutex);
          sent.append(buffer.data(), n);
        }
        passed += n;
        co_await asio::async_write(session->upstream, asio::buffer(buffer.data(), n),
                                   asio::use_awaitable);
      }
    } catch (const boost::system::system_error&) {
    }
    if (held)
      ++held_closed;
    session->close();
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
    // The captured references stay valid because the caller blocks until the work is done; on the
    // io thread itself that wait would never end.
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
  // Weak, so that the list keeps no finished session alive; the pumps own them.
  std::vector<std::weak_ptr<Session>> sessions;
  unsigned short port = 0;
  mutable std::mutex sent_mutex;
  std::string sent;  // everything clients sent, guarded by `sent_mutex`
  // Stalling, touched on the io thread only: the gate's waits end when it is re-armed.
  bool stalled = false;
  // Counts the bytes of all clients together, from zero again at each `stall_after`.
  std::size_t passed = 0;
  std::size_t allowance = 0;
  asio::steady_timer gate{io, asio::steady_timer::time_point::max()};
  std::atomic<std::size_t> held_closed{0};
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

void LoopbackProxy::stall_after(std::size_t allowance) {
  impl_->run_on_io([this, allowance] {
    impl_->stalled = true;
    impl_->passed = 0;
    impl_->allowance = allowance;
  });
}

void LoopbackProxy::release() {
  impl_->run_on_io([this] {
    impl_->stalled = false;
    // Setting the expiry cancels the pending waits even though the time is unchanged; the held
    // pumps then find the stall off and read again.
    impl_->gate.expires_at(asio::steady_timer::time_point::max());
  });
}

std::size_t LoopbackProxy::held_connections_closed() const {
  return impl_->held_closed.load();
}

std::size_t LoopbackProxy::sent_count(std::string_view text) const {
  std::lock_guard lock(impl_->sent_mutex);
  std::size_t count = 0;
  // Steps past each match, so overlapping ones are not counted: "aa" is found twice in "aaaa".
  for (auto at = impl_->sent.find(text); at != std::string::npos;
       at = impl_->sent.find(text, at + text.size()))
    ++count;
  return count;
}

}  // namespace halvorsine::sdk::sync::testing
