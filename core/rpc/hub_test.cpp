#include "core/rpc/hub.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "core/testing/test_rpc_class.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using testing::CoreTestDriver;

class Plain : public RpcObject {
 public:
  std::string_view rpc_class() const override { return "Plain"; }
};

// Stands in for a signed-in client: a reload must stop it in the background.
class Stoppable : public RpcObject {
 public:
  explicit Stoppable(std::atomic<int>& stops) : stops_(stops) {}
  std::string_view rpc_class() const override { return "HalvorClient"; }
  bool stops_on_reset() const override { return true; }
  boost::asio::awaitable<void> stop_after_reset() override {
    ++stops_;
    co_return;
  }

 private:
  std::atomic<int>& stops_;
};

TEST(RpcHub, HandlesCountFromOneAndNeverRepeat) {
  boost::asio::io_context io;
  auto hub = new_rpc_hub(nullptr, io.get_executor());
  auto object = std::make_shared<Plain>();
  EXPECT_EQ(hub->register_object(object, hub->connection_epoch()), 1u);
  EXPECT_EQ(hub->register_object(object, hub->connection_epoch()), 2u);  // same object, new handle
  hub->release_handle(1);
  EXPECT_EQ(hub->find_object(1), nullptr);
  EXPECT_EQ(hub->find_object(2), object);
  hub->release_handle(1);  // twice: nothing happens
  hub->release_handle(99);
  hub->reset_rpc_state();
  EXPECT_EQ(hub->object_count(), 0u);
  EXPECT_EQ(hub->register_object(object, hub->connection_epoch()), 3u);
}

TEST(RpcHub, CallsFromAnOlderConnectionRegisterNothing) {
  boost::asio::io_context io;
  auto hub = new_rpc_hub(nullptr, io.get_executor());
  const ConnectionEpoch before = hub->connection_epoch();
  hub->reset_rpc_state();
  const Handle handle = hub->register_object(std::make_shared<Plain>(), before);
  EXPECT_EQ(handle, 1u);  // a number is still spent
  EXPECT_EQ(hub->find_object(handle), nullptr);
  EXPECT_FALSE(hub->register_listener(5, {std::make_shared<AbortHandle>(), nullptr}, before));
  EXPECT_EQ(hub->listener_count(), 0u);
}

TEST(RpcHub, ResetStopsClientsInTheBackgroundAndAbortsListeners) {
  boost::asio::io_context io;
  auto hub = new_rpc_hub(nullptr, io.get_executor());
  std::atomic<int> stops = 0;
  hub->register_object(std::make_shared<Stoppable>(stops), hub->connection_epoch());
  hub->register_object(std::make_shared<Plain>(), hub->connection_epoch());
  auto abort = std::make_shared<AbortHandle>();
  ASSERT_TRUE(hub->register_listener(3, {abort, nullptr}, hub->connection_epoch()));
  hub->cancel_listener(8);  // an early cancellation, forgotten by the reset
  hub->reset_rpc_state();
  EXPECT_TRUE(abort->aborted());
  EXPECT_EQ(hub->listener_count(), 0u);
  EXPECT_FALSE(hub->has_early_cancel(8));
  EXPECT_EQ(stops, 0);  // not inline: on the runtime
  io.run();
  EXPECT_EQ(stops, 1);
}

TEST(RpcHub, EarlyCancellationsAreConsumedOnce) {
  boost::asio::io_context io;
  auto hub = new_rpc_hub(nullptr, io.get_executor());
  hub->cancel_listener(7);
  hub->cancel_listener(7);
  EXPECT_TRUE(hub->has_early_cancel(7));
  EXPECT_FALSE(hub->register_listener(7, {std::make_shared<AbortHandle>(), nullptr}, 0));
  EXPECT_FALSE(hub->has_early_cancel(7));
  auto abort = std::make_shared<AbortHandle>();
  EXPECT_TRUE(hub->register_listener(7, {abort, nullptr}, 0));
  // A second registration under a running id aborts the first.
  auto second = std::make_shared<AbortHandle>();
  EXPECT_TRUE(hub->register_listener(7, {second, nullptr}, 0));
  EXPECT_TRUE(abort->aborted());
  EXPECT_FALSE(second->aborted());
  hub->remove_listener(7, abort.get());  // the old task's end leaves the new entry alone
  EXPECT_EQ(hub->listener_count(), 1u);
  hub->cancel_listener(7);
  EXPECT_TRUE(second->aborted());
  EXPECT_EQ(hub->listener_count(), 0u);
}

class TestEchoCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::install_test_rpc_class(); }

  // Polls until a slow TestEcho call is waiting out its time.
  static bool slow_call_started() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (testing::waiting_test_calls() == 0) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  CoreTestDriver driver;
};

TEST_F(TestEchoCalls, ReleaseDuringARunningCallLetsItFinish) {
  const auto made = driver.call("TestEcho.newObject", R"(["first"])");
  ASSERT_TRUE(made.ok) << made.json;
  EXPECT_EQ(made.json, R"({"$class":"TestEcho","$handle":1,"props":{"label":"first"}})");
  // The object stays usable through its second handle while the first is released.
  const auto again = driver.call("TestEcho.newObject", R"(["second"])");
  EXPECT_EQ(again.json, R"({"$class":"TestEcho","$handle":2,"props":{"label":"second"}})");
  driver.release(1);
  EXPECT_EQ(driver.call("TestEcho.label", "[]", 1).json, R"({"code":"sdk","message":"this TestEcho was released"})");
  EXPECT_EQ(driver.call("TestEcho.label", "[]", 2).json, R"("second")");
  // Releasing the only handle while a call on the object runs lets the call finish.
  std::thread running([&] { EXPECT_EQ(driver.call("TestEcho.slowLabel", "[200]", 2).json, R"("second")"); });
  ASSERT_TRUE(slow_call_started());
  driver.release(2);
  running.join();
  EXPECT_EQ(driver.call("TestEcho.label", "[]", 2).json, R"({"code":"sdk","message":"this TestEcho was released"})");
  // A slow call keeps running across a reload; its answer still arrives.
  std::thread slow([&] { EXPECT_EQ(driver.call("TestEcho.sleep", "[200]").json, "null"); });
  ASSERT_TRUE(slow_call_started());
  driver.connect();
  slow.join();
  // Numbering goes on after the reload.
  EXPECT_EQ(driver.call("TestEcho.newObject", R"(["third"])").json,
            R"({"$class":"TestEcho","$handle":3,"props":{"label":"third"}})");
}

TEST_F(TestEchoCalls, EchoesArgumentsAndBytes) {
  EXPECT_EQ(driver.call("TestEcho.echo", R"([1, "two", {"b": 1, "a": [null, true]}, 2.5])").json,
            R"([1,"two",{"a":[null,true],"b":1},2.5])");
  const auto bytes = driver.call("TestEcho.echoBytes", R"([{"$bytes": 1}])", std::nullopt, {{1}, {4, 5, 6}});
  ASSERT_TRUE(bytes.ok) << bytes.json;
  EXPECT_EQ(bytes.json, R"({"$bytes":0})");
  EXPECT_EQ(bytes.attachments, (std::vector<testing::Bytes>{{4, 5, 6}}));
  // Nesting: 128 levels are read, 129 are a malformed call.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(driver.call("TestEcho.echo", nested(128)).ok);
  EXPECT_EQ(driver.call("TestEcho.echo", nested(129)).json, R"({"code":"sdk","message":"malformed call"})");
}

}  // namespace
}  // namespace halvorsine::rpc
