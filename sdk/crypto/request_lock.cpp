#include "sdk/crypto/request_lock.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace halvorsine::sdk::crypto {

// A channel of capacity one: holding the lock is having put the one token into it.
struct RequestLock::Slot {
  explicit Slot(const boost::asio::any_io_executor& executor) : tokens(executor, 1) {}
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> tokens;
};

RequestLock::RequestLock(const boost::asio::any_io_executor& executor)
    : slot_(std::make_unique<Slot>(executor)) {}

RequestLock::~RequestLock() = default;

RequestLock::Guard::~Guard() {
  if (lock_)
    lock_->slot_->tokens.try_receive([](boost::system::error_code) {});
}

boost::asio::awaitable<RequestLock::Guard> RequestLock::acquire() {
  co_await slot_->tokens.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
  co_return Guard(this);
}

}  // namespace halvorsine::sdk::crypto
