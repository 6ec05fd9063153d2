#include "apps/desktop/loopback/loopback_listeners.hpp"

#include <glib.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <exception>

namespace halvorsine::desktop {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

// A bound listener with the page it answers with.
struct ParkedListener {
  tcp::acceptor acceptor;
  LoginPage page;
};

namespace {

// Errors come back as values beside the result instead of being thrown, so they can be turned into
// an Outcome.
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct Outcome {
  bool ok = false;
  std::string text;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The request target: the second item of the request line, "/" when there is none.
std::string request_target(const std::string& request) {
  std::string_view line(request);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  // Runs of white space count as one gap: "GET /callback?code=1 HTTP/1.1" gives
  // "/callback?code=1".
  int item = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i]))
      ++i;
    if (i == line.size())
      break;
    const auto start = i;
    while (i < line.size() && !is_space(line[i]))
      ++i;
    if (++item == 2)
      return std::string(line.substr(start, i - start));
  }
  return "/";
}

std::string valid_utf8(const char* bytes, std::size_t size) {
  gchar* valid = g_utf8_make_valid(bytes, static_cast<gssize>(size));
  std::string text(valid);
  g_free(valid);
  return text;
}

asio::awaitable<Outcome> serve_until_callback(tcp::acceptor& acceptor, const LoginPage& page,
                                              std::uint16_t port, std::function<void()> focus) {
  // Requests for other paths get a 404 and the loop goes on, so a browser asking for an icon does
  // not end the wait.
  for (;;) {
    auto [accept_error, socket] = co_await acceptor.async_accept(kUseTuple);
    if (accept_error)
      co_return Outcome{false, accept_error.message()};
    // One read: whatever it returns is the whole request as far as the callback goes.
    std::array<char, 8192> buffer{};
    auto [read_error, count] = co_await socket.async_read_some(asio::buffer(buffer), kUseTuple);
    // End of stream is let through: with no bytes the target becomes "/", which is answered with
    // the 404.
    if (read_error && read_error != asio::error::eof)
      co_return Outcome{false, read_error.message()};
    const auto target = request_target(valid_utf8(buffer.data(), count));
    // A search from the end limited to position 0 can match at the start alone, so this is a
    // prefix test and a query may follow.
    if (target.rfind("/callback", 0) != 0) {
      co_await asio::async_write(socket, asio::buffer(kNotFound), kUseTuple);
      continue;
    }
    const auto html = render_login_result_page(page, target);
    // Kept in a named variable because the buffer refers to its bytes without copying them until
    // the write ends. The length counts bytes, not characters.
    std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
        std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
    // The write's error is not looked at: the target has already arrived, so the sign-in succeeds
    // even if the browser has gone.
    co_await asio::async_write(socket, asio::buffer(answer), kUseTuple);
    socket.close();
    focus();
    co_return Outcome{true, "http://127.0.0.1:" + std::to_string(port) + target};
  }
}

// The listener belongs to the wait alone and is closed when it ends, whatever the outcome.
asio::awaitable<Outcome> wait_within(std::shared_ptr<ParkedListener> parked, std::uint16_t port,
                                     std::function<void()> focus,
                                     std::chrono::steady_clock::duration limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  // The first side to succeed cancels the other. A failed accept or read returns an Outcome and so
  // counts as finishing, which ends the race at once rather than at the time limit. `parked` stays
  // in this coroutine's frame, keeping alive the acceptor and page that are passed by reference.
  auto first =
      co_await (serve_until_callback(parked->acceptor, parked->page, port, std::move(focus)) ||
                timer.async_wait(kUseTuple));
  boost::system::error_code ignored;
  parked->acceptor.close(ignored);
  // Index 1 is the timer, the second operand.
  if (first.index() == 1)
    co_return Outcome{false, "timed out"};
  co_return std::get<0>(std::move(first));
}

}  // namespace

LoopbackListeners::LoopbackListeners(asio::any_io_executor executor,
                                     std::chrono::steady_clock::duration wait_limit)
    : executor_(std::move(executor)), wait_limit_(wait_limit) {}

LoopbackListeners::~LoopbackListeners() = default;

std::variant<std::uint16_t, std::string> LoopbackListeners::listen(LoginPage page) {
  auto parked =
      std::make_shared<ParkedListener>(ParkedListener{tcp::acceptor(executor_), std::move(page)});
  boost::system::error_code error;
  // Port 0 lets the system choose a free port; the number is read back from the bound socket
  // below.
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  parked->acceptor.open(endpoint.protocol(), error);
  // Each step runs only if the one before succeeded, so `error` keeps the first failure.
  if (!error)
    parked->acceptor.bind(endpoint, error);
  if (!error)
    parked->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    return error.message();
  const auto local = parked->acceptor.local_endpoint(error);
  if (error)
    return error.message();
  const auto port = local.port();
  std::shared_ptr<ParkedListener> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = parked_[port];
    // A new port has an empty slot, so nothing is replaced; an older listener under the same
    // number is handed out to be closed after the lock.
    replaced = std::exchange(slot, parked);
  }
  if (replaced)
    replaced->acceptor.close(error);
  return port;
}

void LoopbackListeners::wait(std::uint16_t port, std::function<void()> focus, Done done) {
  std::shared_ptr<ParkedListener> parked;
  {
    std::lock_guard lock(mutex_);
    auto it = parked_.find(port);
    if (it != parked_.end()) {
      // Taking the listener out under the lock means that a second wait for the port finds
      // nothing.
      parked = std::move(it->second);
      parked_.erase(it);
    }
  }
  if (!parked) {
    // Here `done` runs inside the call itself; in the other case it runs later, when the coroutine
    // completes.
    done(false, "not listening");
    return;
  }
  asio::co_spawn(executor_, wait_within(std::move(parked), port, std::move(focus), wait_limit_),
                 [done = std::move(done)](std::exception_ptr failure, Outcome outcome) {
                   // An exception that leaves the coroutine arrives here and is reported with a
                   // fixed text.
                   if (failure) {
                     done(false, "the wait failed");
                     return;
                   }
                   done(outcome.ok, std::move(outcome.text));
                 });
}

void LoopbackListeners::cancel(std::uint16_t port) {
  std::shared_ptr<ParkedListener> parked;
  {
    std::lock_guard lock(mutex_);
    auto it = parked_.find(port);
    // An unknown port, or one already waited for or cancelled, is no error.
    if (it == parked_.end())
      return;
    parked = std::move(it->second);
    parked_.erase(it);
  }
  boost::system::error_code ignored;
  parked->acceptor.close(ignored);
}

}  // namespace halvorsine::desktop
