/*
 * Moves messages from a waiting deque into a single writing slot, so the bytes handed to the
 * socket stay put while the deque changes. A caller pushes, calls begin_write, and calls written
 * when that write ends before asking for the next.
 */
#include "tests/devhost/outgoing_queue.hpp"

#include <algorithm>

namespace halvorsine::devhost {

namespace {

// The channel id in front of a binary message's bytes.
constexpr std::size_t kChannelBytes = 4;

bool same_channel(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // A message too short for a channel id matches no channel, so it is neither counted nor dropped.
  if (a.size() < kChannelBytes || b.size() < kChannelBytes)
    return false;
  return std::equal(a.begin(), a.begin() + kChannelBytes, b.begin());
}

}  // namespace

void OutgoingQueue::push_text(std::vector<std::uint8_t> bytes) {
  waiting_.push_back(Message{std::move(bytes), false});
}

void OutgoingQueue::push_binary(std::vector<std::uint8_t> bytes) {
  const auto of_channel = [&](const Message& message) {
    return message.binary && same_channel(message.bytes, bytes);
  };
  // With tags 1 to 4 of a channel waiting, a fifth drops tag 1, the first match from the front.
  if (static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(), of_channel)) >=
      kWaitingPerChannel)
    waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(), of_channel));
  waiting_.push_back(Message{std::move(bytes), true});
}

const OutgoingQueue::Message* OutgoingQueue::begin_write() {
  if (writing_ || waiting_.empty())
    return nullptr;
  writing_ = std::move(waiting_.front());
  waiting_.pop_front();
  return &*writing_;
}

void OutgoingQueue::written() {
  writing_.reset();
}

void OutgoingQueue::clear() {
  waiting_.clear();
  writing_.reset();
}

}  // namespace halvorsine::devhost
