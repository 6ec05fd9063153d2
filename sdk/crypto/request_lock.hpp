#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>

namespace halvorsine::sdk::crypto {

// An asynchronous lock: one holder at a time, the others wait without holding a thread. The
// encryption machine's requests go out under it, so that two tasks never send the same
// request (one-time keys uploaded twice are refused by the server).
class RequestLock {
 public:
  explicit RequestLock(const boost::asio::any_io_executor& executor);
  ~RequestLock();
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

  // Released when the answered guard goes.
  class Guard {
   public:
    explicit Guard(RequestLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    RequestLock* lock_;
  };

  boost::asio::awaitable<Guard> acquire();

 private:
  struct Slot;
  std::unique_ptr<Slot> slot_;
};

}  // namespace halvorsine::sdk::crypto
