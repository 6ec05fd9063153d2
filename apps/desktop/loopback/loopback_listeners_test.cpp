/*
 * Drives LoopbackListeners over real TCP sockets: the listeners run on an io_context served by a
 * background thread, while the test thread plays the browser with blocking sockets. A test parks a
 * port through the fixture's listen, starts a wait on it, sends requests with exchange and then
 * blocks on the WaitResult that the done callback fills. That result has to be awaited before ok
 * and text are read, because they are written on the other thread.
 */
#include "apps/desktop/loopback/loopback_listeners.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <thread>

namespace halvorsine::desktop {
namespace {

using namespace std::chrono_literals;

// Sends `request` to 127.0.0.1:port on a fresh connection and answers the whole response
// (empty when the connection was refused).
std::string exchange(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {};
  }
  // An empty request sends no bytes, so the server sees a connection that is closed for writing at
  // once.
  if (!request.empty())
    ::send(fd, request.data(), request.size(), 0);
  ::shutdown(fd, SHUT_WR);
  std::string response;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    response.append(buffer, n);
  ::close(fd);
  return response;
}

// The outcome of one wait, delivered from the runtime's thread.
struct WaitResult {
  // ok and text are stored under the lock before anyone can see done, so a caller for whom wait
  // returned true may read them without locking.
  void set(bool is_ok, std::string value) {
    std::lock_guard lock(mutex);
    ok = is_ok;
    text = std::move(value);
    done = true;
    cv.notify_all();
  }
  // The predicate also covers a result set before the wait began; the 10 seconds turn a lost
  // callback into a failed assertion instead of a hang.
  bool wait() {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 10s, [&] { return done; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;
  std::string text;
};

class LoopbackListenersTest : public ::testing::Test {
 protected:
  // Stopping makes run return even with a wait still pending, and the join has to come before the
  // members that the thread uses are destroyed.
  void TearDown() override {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  std::uint16_t listen(LoopbackListeners& listeners) {
    auto port = listeners.listen(LoginPage{"In", "Body", "Out", "Again", "", ""});
    EXPECT_TRUE(std::holds_alternative<std::uint16_t>(port));
    return std::get<std::uint16_t>(port);
  }
  // The callback shares ownership of the result, so one that arrives after the test gave up still
  // writes to live memory.
  std::shared_ptr<WaitResult> wait(LoopbackListeners& listeners, std::uint16_t port) {
    auto result = std::make_shared<WaitResult>();
    listeners.wait(
        port, [this] { ++focused_; },
        [result](bool ok, std::string text) { result->set(ok, std::move(text)); });
    return result;
  }

  boost::asio::io_context io_;
  // Without outstanding work run would return at once, so the guard is declared before the thread
  // that calls it.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{
      io_.get_executor()};
  std::thread thread_{[this] { io_.run(); }};
  LoopbackListeners listeners_{io_.get_executor()};
  std::atomic<int> focused_{0};
};

TEST_F(LoopbackListenersTest, AnswersOtherTargetsWith404AndTheCallbackWithThePage) {
  const auto port = listen(listeners_);
  const auto second = listen(listeners_);
  EXPECT_NE(port, second);
  auto result = wait(listeners_, port);

  const std::string not_found =
      "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // The target must begin with exactly "/callback": another case, an absolute address, a missing
  // target and a connection without a request get 404, and the wait goes on.
  EXPECT_EQ(exchange(port, "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"), not_found);
  EXPECT_EQ(exchange(port, "GET /Callback HTTP/1.1\r\n\r\n"), not_found);
  EXPECT_EQ(exchange(port, "GET http://127.0.0.1/callback HTTP/1.1\r\n\r\n"), not_found);
  EXPECT_EQ(exchange(port, "GET\r\n\r\n"), not_found);
  EXPECT_EQ(exchange(port, ""), not_found);

  // Neither the method nor a bare line feed without closing blank line keeps the target from
  // matching.
  const auto response = exchange(port, "POST /callback?code=abc&state=xyz HTTP/1.1\n");
  ASSERT_TRUE(result->wait());
  EXPECT_TRUE(result->ok);
  EXPECT_EQ(result->text,
            "http://127.0.0.1:" + std::to_string(port) + "/callback?code=abc&state=xyz");
  const auto body_at = response.find("\r\n\r\n") + 4;
  EXPECT_EQ(response.substr(0, 73),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ");
  EXPECT_NE(response.find("Content-Length: " + std::to_string(response.size() - body_at) +
                          "\r\nConnection: close\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(response.find("<h1>In</h1>"), std::string::npos);
  EXPECT_EQ(focused_, 1);
  EXPECT_EQ(exchange(port, "GET /callback HTTP/1.1\r\n\r\n"), "") << "the listener is closed";

  auto other = wait(listeners_, second);
  exchange(second, "GET /callback?error=x HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(other->wait());
  EXPECT_TRUE(other->ok);
}

TEST_F(LoopbackListenersTest, OnlyAParkedPortCanBeWaitedOnOnce) {
  auto never_opened = wait(listeners_, 1);
  ASSERT_TRUE(never_opened->wait());
  EXPECT_EQ(never_opened->text, "not listening");

  const auto port = listen(listeners_);
  auto first = wait(listeners_, port);
  // The first wait already took the port out of the parked ones, so a second fails at once and
  // leaves the first running.
  auto again = wait(listeners_, port);
  ASSERT_TRUE(again->wait());
  EXPECT_FALSE(again->ok);
  EXPECT_EQ(again->text, "not listening");

  listeners_.cancel(port);  // the running wait goes on
  exchange(port, "GET /callback?code=1 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(first->wait());
  EXPECT_TRUE(first->ok);
}

TEST_F(LoopbackListenersTest, ACancelledPortIsNoLongerListening) {
  const auto port = listen(listeners_);
  listeners_.cancel(port);
  // Cancelling a port that is no longer parked does nothing.
  listeners_.cancel(port);
  auto result = wait(listeners_, port);
  ASSERT_TRUE(result->wait());
  EXPECT_EQ(result->text, "not listening");
  EXPECT_EQ(exchange(port, "GET /callback HTTP/1.1\r\n\r\n"), "");
}

TEST_F(LoopbackListenersTest, AWaitWithoutACallbackEndsAtItsLimit) {
  // A separate instance with a 50 ms limit, since the fixture's listeners keep the default of 900
  // seconds.
  LoopbackListeners quick(io_.get_executor(), 50ms);
  const auto port = listen(quick);
  auto result = wait(quick, port);
  ASSERT_TRUE(result->wait());
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->text, "timed out");
  EXPECT_EQ(exchange(port, "GET /callback HTTP/1.1\r\n\r\n"), "");
}

}  // namespace
}  // namespace halvorsine::desktop
