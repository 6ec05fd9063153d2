#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace halvorsine::devhost {

// The messages waiting for a page's socket, written one at a time in order.
//
// Text messages (command answers, events) all wait their turn. Binary messages carry captured
// pictures and sound as they come: a page that reads slower than they are made would pile them
// up without end, so at most `kWaitingPerChannel` of one channel wait, and a new one pushes out
// the oldest waiting one of its channel. The page then gets the newest pictures.
// Not thread-safe: the socket uses it on its own strand.
class OutgoingQueue {
 public:
  static constexpr std::size_t kWaitingPerChannel = 4;

  struct Message {
    std::vector<std::uint8_t> bytes;
    bool binary = false;
  };

  void push_text(std::vector<std::uint8_t> bytes);
  // `bytes` start with the channel id, as the socket carries a binary channel message.
  void push_binary(std::vector<std::uint8_t> bytes);

  // Takes the message to write next, which stays alive (its bytes in place) until `written`;
  // none while a write is under way or nothing waits.
  const Message* begin_write();
  void written();
  void clear();

  // The messages waiting, oldest first (the one being written is no longer among them).
  const std::deque<Message>& waiting() const { return waiting_; }

 private:
  std::deque<Message> waiting_;
  std::optional<Message> writing_;
};

}  // namespace halvorsine::devhost
