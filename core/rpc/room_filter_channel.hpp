#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <utility>

#include "core/records/room_filter.hpp"
#include "core/rpc/listener_control.hpp"

namespace halvorsine::rpc {

struct RoomFilterQueue;

// The sending end of a running room list's filter channel: the control of its listener, which
// `RoomListSubscription.setFilter` reaches through the listener table.
class RoomFilterSender : public ListenerControl {
 public:
  explicit RoomFilterSender(std::shared_ptr<RoomFilterQueue> queue);

  // Queues the filter without waiting (the channel is unbounded). When the room list's stream
  // has ended and closed the channel, the filter is dropped without error.
  void send(records::RoomFilter filter) const;

 private:
  std::shared_ptr<RoomFilterQueue> queue_;
};

// The receiving end, owned by the room-list stream. Filters arrive in the order in which they
// were sent. Dropping it closes the channel.
class RoomFilterReceiver {
 public:
  explicit RoomFilterReceiver(std::shared_ptr<RoomFilterQueue> queue);
  RoomFilterReceiver(RoomFilterReceiver&&) noexcept = default;
  RoomFilterReceiver& operator=(RoomFilterReceiver&&) noexcept = default;
  ~RoomFilterReceiver();

  // Waits for the next filter. Ends with the cancellation of the awaiting task (the stream's
  // listener being cancelled), which it passes on as an exception.
  boost::asio::awaitable<records::RoomFilter> receive();

 private:
  std::shared_ptr<RoomFilterQueue> queue_;
};

// A new filter channel: one sending end and one receiving end.
std::pair<std::shared_ptr<RoomFilterSender>, RoomFilterReceiver> make_room_filter_channel(
    const boost::asio::any_io_executor& executor);

}  // namespace halvorsine::rpc
