/*
 * Maps page ids to weak links and hands out channels that add their channel id to each message
 * before passing it to the page's link. A channel holds its own weak link, so sending needs
 * neither the map nor its mutex. Nothing here keeps a socket alive; once it is gone, lookups and
 * sends just fail.
 */
#include "tests/devhost/page_sockets.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::devhost {

namespace {

// A channel of a page, bound to that page's socket: once the page is gone (reloaded or
// closed), sends fail and nothing reaches the next page.
class SocketChannel : public desktop::ShellChannel {
 public:
  SocketChannel(std::weak_ptr<PageLink> link, std::uint64_t id) : link_(std::move(link)), id_(id) {}

  bool send(std::string message) override {
    // The locked pointer keeps the link alive until the send returns.
    auto link = link_.lock();
    if (!link)
      return false;
    auto text = channel_message(id_, message);
    return !text.empty() && link->send_text(std::move(text));
  }

  bool send_binary(std::vector<std::uint8_t> message) override {
    auto link = link_.lock();
    if (!link)
      return false;
    auto bytes = binary_channel_message(id_, message);
    // Even an empty message yields four id bytes, so an empty result means that the id did not
    // fit.
    return !bytes.empty() && link->send_binary(std::move(bytes));
  }

 private:
  std::weak_ptr<PageLink> link_;
  std::uint64_t id_;
};

}  // namespace

std::uint64_t PageSockets::add(std::weak_ptr<PageLink> link) {
  std::lock_guard lock(mutex_);
  // Ids count up from 1 and are not reused after a removal, so an old page's id does not lead to a
  // newer page.
  const auto page = next_page_++;
  links_.emplace(page, std::move(link));
  return page;
}

void PageSockets::remove(std::uint64_t page) {
  std::lock_guard lock(mutex_);
  links_.erase(page);
}

std::shared_ptr<desktop::ShellChannel> PageSockets::channel(std::uint64_t page,
                                                            std::uint64_t channel) {
  std::lock_guard lock(mutex_);
  auto found = links_.find(page);
  if (found == links_.end() || found->second.expired())
    return nullptr;
  return std::make_shared<SocketChannel>(found->second, channel);
}

std::string hello_message(std::uint64_t page) {
  return nlohmann::json{{"page", page}}.dump();
}

std::string channel_message(std::uint64_t channel, const std::string& message) {
  try {
    // dump throws type_error on invalid UTF-8; the empty result turns that into a failed send
    // instead of an exception for the sender.
    return nlohmann::json{{"channel", channel}, {"message", message}}.dump();
  } catch (const nlohmann::json::type_error&) {
    return {};
  }
}

std::vector<std::uint8_t> binary_channel_message(std::uint64_t channel,
                                                 const std::vector<std::uint8_t>& message) {
  if (channel > 0xffffffffu)
    return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + message.size());
  // Channel 258 is 0x102 and becomes the bytes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(channel >> shift));
  bytes.insert(bytes.end(), message.begin(), message.end());
  return bytes;
}

}  // namespace halvorsine::devhost
