#include "core/rpc/room_filter_channel.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <limits>

namespace halvorsine::rpc {

// A channel whose buffer is limited only by memory, so that a sender never waits.
struct RoomFilterQueue {
  explicit RoomFilterQueue(const boost::asio::any_io_executor& executor)
      : channel(executor, std::numeric_limits<std::size_t>::max()) {}

  boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                     records::RoomFilter)>
      channel;
};

RoomFilterSender::RoomFilterSender(std::shared_ptr<RoomFilterQueue> queue)
    : queue_(std::move(queue)) {}

void RoomFilterSender::send(records::RoomFilter filter) const {
  // Fails only when the receiver closed the channel: the filter is then dropped.
  queue_->channel.try_send(boost::system::error_code{}, std::move(filter));
}

RoomFilterReceiver::RoomFilterReceiver(std::shared_ptr<RoomFilterQueue> queue)
    : queue_(std::move(queue)) {}

RoomFilterReceiver::~RoomFilterReceiver() {
  if (queue_)
    queue_->channel.close();
}

boost::asio::awaitable<records::RoomFilter> RoomFilterReceiver::receive() {
  records::RoomFilter filter = co_await queue_->channel.async_receive(boost::asio::use_awaitable);
  co_return filter;
}

std::pair<std::shared_ptr<RoomFilterSender>, RoomFilterReceiver> make_room_filter_channel(
    const boost::asio::any_io_executor& executor) {
  auto queue = std::make_shared<RoomFilterQueue>(executor);
  return {std::make_shared<RoomFilterSender>(queue), RoomFilterReceiver(queue)};
}

}  // namespace halvorsine::rpc
