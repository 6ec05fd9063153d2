/*
 * Implements the test class's methods as plain functions and coroutines and lists them in a table
 * whose address goes to the dispatcher. A watch call opens a channel in a process-wide registry
 * and spawns a task that receives from it and emits each value to the listener; emit and
 * endWatches push into those channels from other calls. A mutex guards the registry and the
 * counters are atomic, so the query functions at the end can be called while streams run.
 */
#include "core/testing/test_rpc_class.hpp"

#include <array>
#include <atomic>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/rpc/dispatch.hpp"
#include "core/rpc/generated_handler.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::testing {
namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;
using records::JsonValue;
using records::SharedJson;
using rpc::ArgList;
using rpc::CallOutcome;
using rpc::NoSelf;
using rpc::RpcRequest;
namespace element = rpc::element;

// The label is set once in the constructor and only read afterwards, both by the label methods and
// by props.
class TestEchoObject : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "TestEcho";
  explicit TestEchoObject(std::string label) : label_(std::move(label)) {}
  std::string_view rpc_class() const override { return kRpcClass; }
  JsonValue props() const override { return JsonValue{{"label", label_}}; }
  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// Value is what new_object returns; CountResult below does the same for emit.
struct ObjectResult {
  using Value = std::shared_ptr<TestEchoObject>;
};
struct CountResult {
  using Value = std::uint64_t;
};

// One running watch stream: values arrive on its channel; a null optional ends it.
using WatchChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                                        std::optional<SharedJson>)>;

// The running watch streams. A stream whose listener was cancelled still counts as running
// until its task has dropped it, but no value reaches it any more.
class WatchStreams {
 public:
  // Lists the stream before its task exists, so a value sent before the task's first receive waits
  // in the channel, which buffers up to 1024. The listener is also kept in opened_, which close
  // leaves alone; opening the same id again replaces the earlier listener there.
  std::shared_ptr<WatchChannel> open(const boost::asio::any_io_executor& executor,
                                     const rpc::Listener& listener) {
    auto channel = std::make_shared<WatchChannel>(executor, 1024);
    std::lock_guard lock(mutex_);
    streams_.push_back({channel, listener.id, listener.abort});
    opened_.insert_or_assign(listener.id, listener);
    return channel;
  }
  // Matches by channel and not by listener id, so two streams opened under one id are closed
  // separately. A channel that is no longer listed changes nothing.
  void close(const std::shared_ptr<WatchChannel>& channel) {
    std::lock_guard lock(mutex_);
    streams_.remove_if([&](const Stream& stream) { return stream.channel == channel; });
  }
  // Counts the channels that took the value. try_send does not wait, so a full channel is passed
  // over and not counted: with three streams, one aborted and one full, the result is 1.
  std::size_t send(const std::optional<SharedJson>& value) {
    std::lock_guard lock(mutex_);
    std::size_t reached = 0;
    for (const Stream& stream : streams_) {
      if (stream.abort->aborted())
        continue;
      if (stream.channel->try_send(boost::system::error_code{}, value))
        ++reached;
    }
    return reached;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
  }
  std::optional<rpc::Listener> opened(rpc::ListenerId id) const {
    std::lock_guard lock(mutex_);
    const auto found = opened_.find(id);
    if (found == opened_.end())
      return std::nullopt;
    return found->second;
  }
  std::vector<rpc::ListenerId> listeners() const {
    std::lock_guard lock(mutex_);
    std::vector<rpc::ListenerId> ids;
    for (const Stream& stream : streams_)
      ids.push_back(stream.listener);
    return ids;
  }

 private:
  struct Stream {
    std::shared_ptr<WatchChannel> channel;
    rpc::ListenerId listener;
    std::shared_ptr<rpc::AbortHandle> abort;
  };
  mutable std::mutex mutex_;
  std::list<Stream> streams_;
  std::map<rpc::ListenerId, rpc::Listener> opened_;
};

// Created on first use and shared by the method bodies, the query functions and OpenStream's
// destructor.
WatchStreams& watch_streams() {
  static WatchStreams streams;
  return streams;
}

std::atomic<std::size_t> g_waiting_calls{0};

awaitable<void> wait_ms(std::uint64_t ms) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(ms));
  // Counting in a destructor lowers the number again on every way out: when the time is up, when
  // the wait throws, and when the suspended coroutine is destroyed.
  struct Waiting {
    Waiting() { ++g_waiting_calls; }
    ~Waiting() { --g_waiting_calls; }
  } waiting;
  co_await timer.async_wait(use_awaitable);
}

// echo answers the raw argument array, so it reads the request itself rather than a list.
awaitable<CallOutcome> echo(RpcRequest& request) {
  // The arguments are moved out, so request.args must not be read after this.
  co_return rpc::encode_value(request.hub, request.epoch, JsonValue(std::move(request.args)));
}

rpc::Blob echo_bytes(rpc::Blob bytes) {
  return bytes;
}

std::shared_ptr<TestEchoObject> new_object(std::string label) {
  return std::make_shared<TestEchoObject>(std::move(label));
}

std::string label(std::shared_ptr<TestEchoObject> object) {
  return object->label();
}

// The coroutine frame holds its own shared_ptr, so the object outlives the wait even if every
// other owner lets go of it.
awaitable<std::string> slow_label(std::shared_ptr<TestEchoObject> object, std::uint64_t ms) {
  co_await wait_ms(ms);
  co_return object->label();
}

// A watch stream's place in the list of running streams, given up when the stream is dropped,
// whether it ran or was dropped unstarted.
class OpenStream {
 public:
  explicit OpenStream(std::shared_ptr<WatchChannel> channel) : channel_(std::move(channel)) {}
  // Moving leaves the source's channel_ null, so the destructors of moved-from objects close
  // nothing and the place is given up once, by the last holder.
  OpenStream(OpenStream&& other) noexcept = default;
  OpenStream& operator=(OpenStream&&) = delete;
  ~OpenStream() {
    if (channel_)
      watch_streams().close(channel_);
  }
  WatchChannel& channel() const { return *channel_; }

 private:
  std::shared_ptr<WatchChannel> channel_;
};

// Both parameters are taken by value, so the coroutine frame owns them and destroying it, even
// before its first resume, closes the stream. A null optional ends the loop normally; a receive
// error is thrown by use_awaitable and also ends it.
awaitable<void> run_watch(rpc::Listener listener, OpenStream stream) {
  for (;;) {
    auto value = co_await stream.channel().async_receive(use_awaitable);
    if (!value)
      co_return;
    rpc::emit_event(listener, *value);
  }
}

std::atomic<std::size_t> g_watches_registered{0};
std::atomic<std::size_t> g_watches_suppressed{0};

void watch(rpc::Listener listener) {
  // The task needs the channel, so the stream is opened first. From the next statement on, the
  // run_watch frame owns it; when registration is refused, dropping that frame takes the stream
  // off the list, and no close call is needed here.
  OpenStream stream(watch_streams().open(listener.hub->executor(), listener));
  const bool registered =
      rpc::spawn_listener_task(listener, run_watch(listener, std::move(stream)));
  ++(registered ? g_watches_registered : g_watches_suppressed);
}

std::uint64_t emit(SharedJson value) {
  return watch_streams().send(value);
}

void end_watches() {
  // The null queues behind values already sent, so a stream first emits those and then ends.
  watch_streams().send(std::nullopt);
}

awaitable<void> sleep(std::uint64_t ms) {
  co_await wait_ms(ms);
}

// Adapts a typed function to the handler signature at compile time. Self and Args together match
// the body's parameters: slow_label takes a TestEchoObject and one U64, while a NoSelf body takes
// only the arguments.
template <class Self, class Args, class Result, auto Body>
constexpr rpc::Handler kHandler = &rpc::generated_handler<Self, Args, Result, Body>;

// The size is written out, so a tenth entry does not compile until the 9 is raised. echo stands
// without kHandler because it already takes the raw request.
constexpr std::array<rpc::ExtraMethod, 9> kMethods{{
    {"echo", &echo},
    {"echoBytes", kHandler<NoSelf, ArgList<element::Bytes>, rpc::BytesResult, &echo_bytes>},
    {"newObject", kHandler<NoSelf, ArgList<element::String>, ObjectResult, &new_object>},
    {"label", kHandler<TestEchoObject, ArgList<>, rpc::StringResult, &label>},
    {"slowLabel", kHandler<TestEchoObject, ArgList<element::U64>, rpc::StringResult, &slow_label>},
    {"watch", kHandler<NoSelf, ArgList<element::ListenerArg>, rpc::WatchStartedResult, &watch>},
    {"emit", kHandler<NoSelf, ArgList<element::Json>, CountResult, &emit>},
    {"endWatches", kHandler<NoSelf, ArgList<>, rpc::UnitResult, &end_watches>},
    {"sleep", kHandler<NoSelf, ArgList<element::U64>, rpc::UnitResult, &sleep>},
}};

// Lives as long as the process, so the address given to set_extra_class stays valid.
constexpr rpc::ExtraClass kTestEcho{"TestEcho", kMethods};

}  // namespace

void install_test_rpc_class() {
  rpc::set_extra_class(&kTestEcho);
}

std::size_t running_test_watch_streams() {
  return watch_streams().count();
}

std::vector<std::uint64_t> running_test_watch_listeners() {
  return watch_streams().listeners();
}

// The counters are loaded one after the other and do not form a single snapshot while watch calls
// are running.
TestWatchCounts test_watch_counts() {
  return {g_watches_registered.load(), g_watches_suppressed.load()};
}

std::optional<rpc::Listener> test_watch_listener(std::uint64_t listener) {
  return watch_streams().opened(listener);
}

std::size_t waiting_test_calls() {
  return g_waiting_calls.load();
}

}  // namespace halvorsine::testing
