#include "sdk/client/blocking_work.hpp"

#include <algorithm>
#include <atomic>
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

// The calls of one `for_each_index_on_blocking_pool`, shared with the pool jobs that help. `take`
// is only called while the caller waits, so a job that starts late finds nothing left to do.
struct IndexRun {
  std::size_t count = 0;
  const std::function<bool(std::size_t)>* take = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t helpers_running = 0;

  void take_indices() {
    for (std::size_t i = next++; i < count && !stopped; i = next++) {
      if (!(*take)(i))
        stopped = true;
    }
  }

  void help() {
    {
      std::lock_guard lock(mutex);
      if (next >= count || stopped)
        return;
      ++helpers_running;
    }
    take_indices();
    std::lock_guard lock(mutex);
    if (--helpers_running == 0)
      idle.notify_all();
  }
};

}  // namespace

void for_each_index_on_blocking_pool(std::size_t count, std::size_t threads,
                                     const std::function<bool(std::size_t)>& take) {
  auto run = std::make_shared<IndexRun>();
  run->count = count;
  run->take = &take;
  for (std::size_t i = 1; i < std::min(threads, count); ++i)
    boost::asio::post(blocking_pool(), [run] { run->help(); });
  run->take_indices();
  std::unique_lock lock(run->mutex);
  run->idle.wait(lock, [&] { return run->helpers_running == 0; });
}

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
