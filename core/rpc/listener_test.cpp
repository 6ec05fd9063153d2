#include "core/rpc/listener.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/records/shared_json.hpp"
#include "core/testing/test_rpc_class.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using namespace std::chrono_literals;
using testing::CoreTestDriver;

class Listeners : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::install_test_rpc_class(); }
  void TearDown() override { driver.call("TestEcho.endWatches"); }
  CoreTestDriver driver;
};

TEST_F(Listeners, AWatchSendsEveryItemInOrderUntilCancelled) {
  ASSERT_EQ(driver.call("TestEcho.watch", "[5]").json, "null");
  for (int i = 0; i < 50; ++i) driver.call("TestEcho.emit", "[" + std::to_string(i) + "]");
  const auto events = driver.wait_for_events(5, 50);
  ASSERT_EQ(events.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(events[i], std::to_string(i));
  driver.cancel(5);
  // After cancel returns, nothing more leaves the core for that listener, even from a callback
  // that still holds the listener and fires late, as a layer's subscription may.
  const auto listener = testing::test_watch_listener(5);
  ASSERT_TRUE(listener);
  emit_event(*listener, records::SharedJson(records::JsonValue("late")));
  EXPECT_EQ(driver.call("TestEcho.emit", R"(["late"])").json, "0");
  EXPECT_EQ(driver.events_for(5).size(), 50u);
}

TEST_F(Listeners, AnEarlyCancellationKeepsTheStreamFromStarting) {
  driver.cancel(7);
  EXPECT_EQ(driver.call("TestEcho.watch", "[7]").json, "null");
  EXPECT_EQ(driver.call("TestEcho.emit", "[1]").json, "0");
  // The cancellation was consumed: the next watch with 7 runs.
  EXPECT_EQ(driver.call("TestEcho.watch", "[7]").json, "null");
  EXPECT_EQ(driver.call("TestEcho.emit", "[2]").json, "1");
  EXPECT_EQ(driver.wait_for_events(7, 1), std::vector<std::string>{"2"});
}

TEST_F(Listeners, AStreamThatEndsLeavesTheTable) {
  driver.call("TestEcho.watch", "[9]");
  driver.call("TestEcho.endWatches");
  for (int i = 0; i < 100 && driver.runtime().hub()->listener_count() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(driver.runtime().hub()->listener_count(), 0u);
  driver.cancel(9);  // no visible effect but an early cancellation
  EXPECT_TRUE(driver.runtime().hub()->has_early_cancel(9));
}

TEST_F(Listeners, AReloadSilencesTheOldListeners) {
  driver.call("TestEcho.watch", "[11]");
  driver.call("TestEcho.emit", R"(["before"])");
  ASSERT_EQ(driver.wait_for_events(11, 1).size(), 1u);
  driver.connect();
  driver.call("TestEcho.emit", R"(["after"])");
  // The aborted task wakes and ends on its own: its stream soon reaches no one.
  std::string reached;
  for (int i = 0; i < 200 && reached != "0"; ++i) {
    reached = driver.call("TestEcho.emit", R"(["after"])").json;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(reached, "0");
  EXPECT_TRUE(driver.events().empty());
}

}  // namespace
}  // namespace halvorsine::rpc
