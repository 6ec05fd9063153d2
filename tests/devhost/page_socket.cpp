/*
 * Runs each page's WebSocket as a coroutine that accepts the upgrade, registers the socket under a
 * page id, sends the hello and reads until the connection ends. Sends may come from other threads:
 * they are posted to the socket's executor, where the queue is used and each finished write starts
 * the next. That executor must run one handler at a time, because the queue has no lock. The
 * coroutine and pending handlers share ownership of the socket, while the registry holds only a
 * weak pointer.
 */
#include "tests/devhost/page_socket.hpp"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/devhost/outgoing_queue.hpp"

namespace halvorsine::devhost {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Errors arrive as the first tuple element instead of being thrown, so a closed connection ends
// serve with a plain return.
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
// The page sends nothing; anything larger than this closes its socket.
constexpr std::size_t kMaxIncoming = 64 * 1024;

class PageSocket : public PageLink, public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(beast::tcp_stream stream, PageSockets& sockets)
      : socket_(std::move(stream)), sockets_(sockets) {}

  bool send_text(std::string text) override {
    return enqueue(std::vector<std::uint8_t>(text.begin(), text.end()), false);
  }

  bool send_binary(std::vector<std::uint8_t> bytes) override {
    return enqueue(std::move(bytes), true);
  }

  // Taking self by value makes the coroutine frame an owner, which keeps the socket alive for as
  // long as serve runs.
  static asio::awaitable<void> run(std::shared_ptr<PageSocket> self, UpgradeRequest request) {
    co_await self->serve(std::move(request));
    // Set before the removal, so a sender that already holds the link gets false from now on. A
    // page_ of 0 means the upgrade failed and nothing was registered.
    self->closed_ = true;
    if (self->page_)
      self->sockets_.remove(self->page_);
  }

 private:
  asio::awaitable<void> serve(UpgradeRequest request) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // A quiet page is normal: pings keep its socket open while the browser answers them.
    timeouts.keep_alive_pings = true;
    socket_.set_option(timeouts);
    socket_.read_message_max(kMaxIncoming);
    socket_.text(true);
    auto [accept_error] = co_await socket_.async_accept(request, kUseTuple);
    if (accept_error)
      co_return;
    page_ = sockets_.add(weak_from_this());
    const auto hello = hello_message(page_);
    // Pushed directly rather than posted, so the hello is queued ahead of messages that other
    // threads post once the page is registered.
    queue_.push_text(std::vector<std::uint8_t>(hello.begin(), hello.end()));
    write_next();
    beast::flat_buffer buffer;
    for (;;) {
      // What arrives is thrown away, but a read must stay pending: Beast handles pings, pongs and
      // close frames inside it, and its error is what ends the loop.
      auto [read_error, count] = co_await socket_.async_read(buffer, kUseTuple);
      if (read_error)
        co_return;
      buffer.consume(count);
    }
  }

  bool enqueue(std::vector<std::uint8_t> bytes, bool binary) {
    // A result of true means only that the message was posted. If the socket closes before the
    // write, the message is lost.
    if (closed_.load())
      return false;
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), bytes = std::move(bytes), binary]() mutable {
                 if (binary)
                   self->queue_.push_binary(std::move(bytes));
                 else
                   self->queue_.push_text(std::move(bytes));
                 self->write_next();
               });
    return true;
  }

  // One write at a time, in queue order; the queue keeps the message alive until it is written.
  void write_next() {
    if (closed_.load())
      return;
    // Null means that nothing waits or that a write is under way, whose handler calls write_next
    // again.
    const auto* message = queue_.begin_write();
    if (!message)
      return;
    // Text and binary messages share the socket, so the frame type is set before each write.
    socket_.binary(message->binary);
    socket_.async_write(asio::buffer(message->bytes),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) {
                            self->closed_ = true;
                            self->queue_.clear();
                            return;
                          }
                          self->queue_.written();
                          self->write_next();
                        });
  }

  websocket::stream<beast::tcp_stream> socket_;
  PageSockets& sockets_;
  std::uint64_t page_ = 0;
  OutgoingQueue queue_;
  // Atomic because enqueue reads it on the sender's thread.
  std::atomic<bool> closed_{false};
};

}  // namespace

void open_page_socket(beast::tcp_stream stream, UpgradeRequest request, PageSockets& sockets) {
  stream.expires_never();  // the WebSocket keeps its own time-outs
  // Copied out first, because the stream is moved away on the next line.
  auto executor = stream.get_executor();
  auto socket = std::make_shared<PageSocket>(std::move(stream), sockets);
  asio::co_spawn(executor, PageSocket::run(std::move(socket), std::move(request)), asio::detached);
}

}  // namespace halvorsine::devhost
