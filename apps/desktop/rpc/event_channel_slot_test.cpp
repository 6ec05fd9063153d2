/*
 * Checks the slot with a channel that keeps its messages in memory: dropping without a channel,
 * the exact text sent, swapping, and order under several sending threads.
 */
#include "apps/desktop/rpc/event_channel_slot.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halvorsine::desktop {
namespace {

class RecordingChannel : public ShellChannel {
 public:
  bool send(std::string message) override {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
    return true;
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    // Answers a copy, so the caller can look at it after the lock is gone.
    return messages;
  }
  std::mutex mutex;
  std::vector<std::string> messages;
};

TEST(EventChannelSlot, DropsEventsUntilAChannelIsInstalled) {
  EventChannelSlot slot;
  // This event is dropped and not kept for later, so the channel installed next stays empty.
  slot.forward_core_event(1, "\"early\"");
  auto channel = std::make_shared<RecordingChannel>();
  slot.install(channel);
  EXPECT_TRUE(channel->taken().empty());
}

TEST(EventChannelSlot, SendsTheListenerIdAColonAndTheWholeJson) {
  EventChannelSlot slot;
  auto channel = std::make_shared<RecordingChannel>();
  slot.install(channel);
  // The JSON holds colons of its own; a reader must split at the first one, which ends the
  // listener id.
  slot.forward_core_event(42, R"({"a":"b:c","n":[1,2]})");
  slot.forward_core_event(0, "null");
  EXPECT_EQ(channel->taken(), (std::vector<std::string>{R"(42:{"a":"b:c","n":[1,2]})", "0:null"}));
}

TEST(EventChannelSlot, AfterASwapEventsGoOnlyToTheNewChannel) {
  EventChannelSlot slot;
  auto first = std::make_shared<RecordingChannel>();
  auto second = std::make_shared<RecordingChannel>();
  slot.install(first);
  slot.forward_core_event(1, "1");
  slot.install(second);
  slot.forward_core_event(1, "2");
  EXPECT_EQ(first->taken(), std::vector<std::string>{"1:1"});
  EXPECT_EQ(second->taken(), std::vector<std::string>{"1:2"});
}

TEST(EventChannelSlot, KeepsEachListenersOrderUnderConcurrentSenders) {
  EventChannelSlot slot;
  auto channel = std::make_shared<RecordingChannel>();
  slot.install(channel);
  constexpr int kEvents = 500;
  std::vector<std::thread> senders;
  for (std::uint64_t listener = 1; listener <= 4; ++listener) {
    senders.emplace_back([&slot, listener] {
      for (int i = 0; i < kEvents; ++i)
        slot.forward_core_event(listener, std::to_string(i));
    });
  }
  for (auto& sender : senders)
    sender.join();
  // Listener ids 1 to 4 index this directly, so element 0 stays unused.
  std::vector<int> next(5, 0);
  const auto messages = channel->taken();
  ASSERT_EQ(messages.size(), 4u * kEvents);
  for (const auto& message : messages) {
    const auto colon = message.find(':');
    const auto listener = std::stoul(message.substr(0, colon));
    // Messages of different listeners may interleave, but each listener's numbers must run 0, 1, 2
    // and on without a gap, so its counter is compared and then advanced.
    EXPECT_EQ(std::stoi(message.substr(colon + 1)), next[listener]++) << message;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
