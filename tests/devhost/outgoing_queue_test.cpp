/*
 * Checks the queue's order, its limit per channel and the stability of the message in flight by
 * calling begin_write and written by hand, as a socket would. Small helpers build the messages and
 * turn the waiting ones into short strings, so one comparison shows order, kind and channel
 * together.
 */
#include "tests/devhost/outgoing_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorsine::devhost {
namespace {

// A binary channel message: the channel id as four bytes, then one byte naming the message.
std::vector<std::uint8_t> binary(std::uint8_t channel, std::uint8_t tag) {
  return {0, 0, 0, channel, tag};
}

std::vector<std::uint8_t> text(const std::string& value) {
  return {value.begin(), value.end()};
}

// What waits, in order: "t:<text>" or "<channel>:<tag>".
std::vector<std::string> described(const OutgoingQueue& queue) {
  std::vector<std::string> out;
  // Bytes 3 and 4 are read without a size check, so binary messages here need the five bytes that
  // binary() gives them.
  for (const auto& message : queue.waiting())
    out.push_back(message.binary
                      ? std::to_string(message.bytes[3]) + ":" + std::to_string(message.bytes[4])
                      : "t:" + std::string(message.bytes.begin(), message.bytes.end()));
  return out;
}

TEST(OutgoingQueue, ABinaryChannelThatFallsBehindKeepsOnlyItsNewestMessagesAndLosesNoText) {
  OutgoingQueue queue;
  queue.push_text(text("hello"));
  // The first picture is being written when the page falls behind.
  queue.push_binary(binary(1, 0));
  ASSERT_NE(queue.begin_write(), nullptr);
  EXPECT_EQ(queue.begin_write(), nullptr) << "no second write while one is under way";
  queue.written();
  // Takes 1:0 out of the waiting list, so it no longer counts toward its channel's limit of four.
  const auto* in_flight = queue.begin_write();
  ASSERT_NE(in_flight, nullptr);
  const auto* in_flight_bytes = in_flight->bytes.data();

  queue.push_binary(binary(2, 0));  // another channel (sound)
  // Tags 1 to 4 fill the channel, then 5, 6 and 7 push out 1, 2 and 3. The text went in right
  // after 1:3, so it ends up ahead of 1:4.
  for (std::uint8_t tag = 1; tag <= 7; ++tag) {
    queue.push_binary(binary(1, tag));
    if (tag == 3)
      queue.push_text(text("answer"));
  }
  EXPECT_EQ(described(queue),
            (std::vector<std::string>{"2:0", "t:answer", "1:4", "1:5", "1:6", "1:7"}));
  EXPECT_EQ(in_flight->bytes.data(), in_flight_bytes) << "the message being written stays put";
  EXPECT_EQ(in_flight->bytes, binary(1, 0));

  queue.written();
  for (const auto* next = queue.begin_write(); next; next = queue.begin_write())
    queue.written();
  EXPECT_TRUE(queue.waiting().empty());
}

TEST(OutgoingQueue, TextNeverPushesOutTextAndClearDropsEverything) {
  OutgoingQueue queue;
  for (int i = 0; i < 10; ++i)
    queue.push_text(text(std::to_string(i)));
  EXPECT_EQ(queue.waiting().size(), 10u);
  // With one text in flight and nine waiting, clear has both parts of the queue to empty.
  ASSERT_NE(queue.begin_write(), nullptr);
  queue.clear();
  EXPECT_TRUE(queue.waiting().empty());
  EXPECT_EQ(queue.begin_write(), nullptr);
}

}  // namespace
}  // namespace halvorsine::devhost
