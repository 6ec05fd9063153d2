#include "sdk/client/blocking_work.hpp"

#include <boost/asio/post.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace halvorsine::sdk::client {
namespace {

constexpr unsigned kBlockingThreads = 4;

// Where the pool's threads meet: each takes one marker job and holds it until all have one.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned arrived = 0;
};

}  // namespace

boost::asio::thread_pool& blocking_pool() {
  static boost::asio::thread_pool pool(kBlockingThreads);
  return pool;
}

bool drain_blocking_pool(std::chrono::milliseconds most) {
  // The jobs are taken in the order they were posted: once every thread holds a marker, every
  // job posted before the markers has ended.
  auto meeting = std::make_shared<Rendezvous>();
  for (unsigned i = 0; i < kBlockingThreads; ++i) {
    boost::asio::post(blocking_pool(), [meeting] {
      std::unique_lock lock(meeting->mutex);
      ++meeting->arrived;
      meeting->changed.notify_all();
      meeting->changed.wait(lock, [&] { return meeting->arrived == kBlockingThreads; });
    });
  }
  std::unique_lock lock(meeting->mutex);
  return meeting->changed.wait_for(lock, most,
                                   [&] { return meeting->arrived == kBlockingThreads; });
}

}  // namespace halvorsine::sdk::client
