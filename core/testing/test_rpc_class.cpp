#include "core/testing/test_rpc_class.hpp"

#include <array>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"
#include "core/rpc/dispatch.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/result_encoding.hpp"

namespace halvorsine::testing {
namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;
using records::JsonValue;
using rpc::CallOutcome;
using rpc::RpcError;
using rpc::RpcRequest;

class TestEchoObject : public rpc::RpcObject {
 public:
  explicit TestEchoObject(std::string label) : label_(std::move(label)) {}
  std::string_view rpc_class() const override { return "TestEcho"; }
  void write_props(records::JsonWriter& writer) const override {
    writer.begin_object();
    writer.key("label");
    writer.string(label_);
    writer.end_object();
  }
  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// One running watch stream: values arrive on its channel; a null optional ends it.
using WatchChannel =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<JsonValue>)>;

class WatchStreams {
 public:
  std::shared_ptr<WatchChannel> open(const boost::asio::any_io_executor& executor) {
    auto channel = std::make_shared<WatchChannel>(executor, 1024);
    std::lock_guard lock(mutex_);
    channels_.push_back(channel);
    return channel;
  }
  void close(const std::shared_ptr<WatchChannel>& channel) {
    std::lock_guard lock(mutex_);
    channels_.remove(channel);
  }
  std::size_t send(const std::optional<JsonValue>& value) {
    std::lock_guard lock(mutex_);
    std::size_t reached = 0;
    for (const auto& channel : channels_) {
      if (channel->try_send(boost::system::error_code{}, value)) ++reached;
    }
    return reached;
  }

 private:
  std::mutex mutex_;
  std::list<std::shared_ptr<WatchChannel>> channels_;
};

WatchStreams& watch_streams() {
  static WatchStreams streams;
  return streams;
}

template <class T>
CallOutcome respond(const RpcRequest& request, const T& value) {
  return rpc::encode_result(request.hub, request.epoch, value);
}

const JsonValue& arg(const RpcRequest& request, std::size_t index) {
  static const JsonValue null_value;
  return index < request.args.size() ? request.args[index] : null_value;
}

awaitable<CallOutcome> echo(RpcRequest& request) {
  co_return respond(request, JsonValue(request.args));
}

awaitable<CallOutcome> echo_bytes(RpcRequest& request) {
  const JsonValue& value = arg(request, 0);
  rpc::Blob bytes;
  if (value.is_object() && value.contains("$bytes") && value["$bytes"].is_number_unsigned()) {
    const auto index = value["$bytes"].get<std::size_t>();
    if (index >= request.blobs.size()) co_return RpcError::sdk("missing blob " + std::to_string(index));
    bytes = std::move(request.blobs[index]);
  } else if (value.is_array()) {
    for (const JsonValue& element : value) bytes.push_back(element.get<std::uint8_t>());
  } else {
    co_return RpcError::sdk("invalid argument 1: expected bytes");
  }
  co_return respond(request, bytes);
}

awaitable<CallOutcome> new_object(RpcRequest& request) {
  const JsonValue& label = arg(request, 0);
  if (!label.is_string()) co_return RpcError::sdk("invalid argument 1: expected a string");
  co_return respond(request, std::make_shared<TestEchoObject>(label.get<std::string>()));
}

awaitable<CallOutcome> label(RpcRequest& request) {
  if (!request.self) co_return RpcError::sdk("no TestEcho given");
  auto object = std::dynamic_pointer_cast<TestEchoObject>(request.hub->find_object(*request.self));
  if (!object) co_return RpcError::sdk("this TestEcho was released");
  co_return respond(request, object->label());
}

awaitable<CallOutcome> slow_label(RpcRequest& request) {
  if (!request.self) co_return RpcError::sdk("no TestEcho given");
  auto object = std::dynamic_pointer_cast<TestEchoObject>(request.hub->find_object(*request.self));
  if (!object) co_return RpcError::sdk("this TestEcho was released");
  const JsonValue& ms = arg(request, 0);
  if (!ms.is_number_unsigned()) co_return RpcError::sdk("invalid argument 1: expected u64");
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(ms.get<std::uint64_t>()));
  co_await timer.async_wait(use_awaitable);
  co_return respond(request, object->label());
}

awaitable<void> run_watch(rpc::Listener listener, std::shared_ptr<WatchChannel> channel) {
  struct Close {
    std::shared_ptr<WatchChannel> channel;
    ~Close() { watch_streams().close(channel); }
  } close{channel};
  for (;;) {
    auto value = co_await channel->async_receive(use_awaitable);
    if (!value) co_return;
    rpc::emit_event(listener, *value);
  }
}

awaitable<CallOutcome> watch(RpcRequest& request) {
  const JsonValue& id = arg(request, 0);
  if (!id.is_number_unsigned()) co_return RpcError::sdk("invalid argument 1: expected u64");
  rpc::Listener listener{request.hub, id.get<rpc::ListenerId>(), request.epoch};
  auto channel = watch_streams().open(request.hub->executor());
  // A started stream leaves the list when it ends; one that never started leaves it here.
  if (!rpc::spawn_listener_task(listener, run_watch(listener, channel))) {
    watch_streams().close(channel);
  }
  co_return respond(request, rpc::NullResult{});
}

awaitable<CallOutcome> emit(RpcRequest& request) {
  const std::size_t reached = watch_streams().send(arg(request, 0));
  co_return respond(request, static_cast<std::uint64_t>(reached));
}

awaitable<CallOutcome> end_watches(RpcRequest& request) {
  watch_streams().send(std::nullopt);
  co_return respond(request, rpc::NullResult{});
}

awaitable<CallOutcome> sleep(RpcRequest& request) {
  const JsonValue& ms = arg(request, 0);
  if (!ms.is_number_unsigned()) co_return RpcError::sdk("invalid argument 1: expected u64");
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(ms.get<std::uint64_t>()));
  co_await timer.async_wait(use_awaitable);
  co_return respond(request, rpc::NullResult{});
}

constexpr std::array<rpc::ExtraMethod, 9> kMethods{{
    {"echo", &echo},
    {"echoBytes", &echo_bytes},
    {"newObject", &new_object},
    {"label", &label},
    {"slowLabel", &slow_label},
    {"watch", &watch},
    {"emit", &emit},
    {"endWatches", &end_watches},
    {"sleep", &sleep},
}};

constexpr rpc::ExtraClass kTestEcho{"TestEcho", kMethods};

}  // namespace

void install_test_rpc_class() { rpc::set_extra_class(&kTestEcho); }

}  // namespace halvorsine::testing
