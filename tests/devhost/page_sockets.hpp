#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/desktop/rpc/shell_channel.hpp"

namespace halvorsine::devhost {

// The WebSocket of one loaded page: everything the dev host sends that page goes over it, in
// order. Thread-safe.
class PageLink {
 public:
  virtual ~PageLink() = default;
  // Queues one text message; false once the socket is closed.
  virtual bool send_text(std::string text) = 0;
  // Queues one binary message; false once the socket is closed.
  virtual bool send_binary(std::vector<std::uint8_t> bytes) = 0;
};

// The open page sockets by page id. A page learns its id when its socket opens and names it on
// every command, so a channel argument binds to the socket of the page that made it.
class PageSockets {
 public:
  std::uint64_t add(std::weak_ptr<PageLink> link);
  void remove(std::uint64_t page);
  // The channel `channel` of page `page`; none for a page whose socket is not open.
  std::shared_ptr<desktop::ShellChannel> channel(std::uint64_t page, std::uint64_t channel);

 private:
  std::mutex mutex_;
  std::uint64_t next_page_ = 1;
  std::map<std::uint64_t, std::weak_ptr<PageLink>> links_;
};

// The socket's messages, as JSON text: the page's id when the socket opens, and one message for
// a channel.
std::string hello_message(std::uint64_t page);
// Empty when the message is not valid UTF-8 (it could not travel as WebSocket text).
std::string channel_message(std::uint64_t channel, const std::string& message);

// A binary channel message as the page's socket carries it: the channel id as four bytes,
// most significant first, then the message's bytes. Empty for a channel id that does not fit.
std::vector<std::uint8_t> binary_channel_message(std::uint64_t channel,
                                                 const std::vector<std::uint8_t>& message);

}  // namespace halvorsine::devhost
