// Watch, cancel and page reloads racing on several threads, through the whole call path.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "core/rpc/core_runtime.hpp"
#include "core/rpc/hub.hpp"
#include "core/testing/test_rpc_class.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kListeners = 10'000;
constexpr std::size_t kPairs = 4;

// Checks every event as it leaves the core: each listener's events in the order they were
// emitted, and none for a listener after its cancellation has returned (unless a reload forgot
// that cancellation, which the test tells apart).
class CheckingSink : public EventSink {
 public:
  void send(ListenerId id, std::string json) override {
    Listener& listener = listeners_.at(id);
    if (listener.cancelled.load())
      listener.late.fetch_add(1);
    const long value = std::stol(json);
    // One listener's events are sent one after another, never at the same time.
    if (value <= listener.last.load(std::memory_order_relaxed))
      out_of_order_.fetch_add(1);
    listener.last.store(value, std::memory_order_relaxed);
    events_.fetch_add(1);
  }

  void cancelled(ListenerId id) { listeners_.at(id).cancelled.store(true); }
  // Events of `id` that left the core after its cancellation had returned.
  std::size_t late(ListenerId id) const { return listeners_.at(id).late.load(); }
  std::size_t out_of_order() const { return out_of_order_.load(); }
  std::size_t events() const { return events_.load(); }

 private:
  struct Listener {
    std::atomic<bool> cancelled{false};
    std::atomic<long> last{-1};
    std::atomic<std::size_t> late{0};
  };
  std::array<Listener, kListeners + 1> listeners_;
  std::atomic<std::size_t> out_of_order_{0};
  std::atomic<std::size_t> events_{0};
};

std::string call(CoreRuntime& runtime, const std::string& method, const std::string& args) {
  std::promise<CallAnswer> answered;
  auto answer = answered.get_future();
  runtime.call(testing::make_call_frame(method, std::nullopt, args),
               [&answered](CallAnswer done) { answered.set_value(std::move(done)); });
  CallAnswer done = answer.get();
  return done.ok ? testing::read_reply_frame(done.reply_frame).json : done.error_text;
}

// Busy for a random while, so that the two sides of an interleaving meet in every order.
void spin(std::mt19937& random, int most) {
  static std::atomic<int> counter{0};
  const int rounds = std::uniform_int_distribution<int>(0, most)(random);
  for (int i = 0; i < rounds; ++i)
    counter.fetch_add(1, std::memory_order_relaxed);
}

TEST(ListenerStress, RacingWatchCancelAndReloadLoseNoCancellation) {
  testing::install_test_rpc_class();
  auto sink = std::make_shared<CheckingSink>();
  CoreRuntime runtime(sink, 4);
  RpcHub& hub = *runtime.hub();

  // Reloads counted before and after each listener's interleaving: a reload forgets early
  // cancellations, so only listeners that no reload overlapped must end up cancelled.
  std::atomic<std::uint64_t> reloads{0};
  // One byte per listener, so that the threads never write to the same one.
  std::vector<std::uint8_t> reload_overlapped(kListeners + 1, 0);
  std::atomic<bool> done{false};
  // A call takes longer than a cancel, by how much depends on the build and the machine: the
  // cancelling side's delay follows the outcomes so far, so that each side comes first about
  // as often as the other.
  std::atomic<int> cancel_delay{4'000};
  const auto balance = [&] {
    const testing::TestWatchCounts counts = testing::test_watch_counts();
    const int delay = cancel_delay.load();
    cancel_delay.store(counts.suppressed > counts.registered ? delay + delay / 8 + 1
                                                             : delay - delay / 8);
  };

  std::vector<std::thread> threads;
  for (std::size_t pair = 0; pair < kPairs; ++pair) {
    auto meet = std::make_shared<std::barrier<>>(2);
    const auto ids_of = [pair](auto each) {
      for (ListenerId id = 1 + pair; id <= kListeners; id += kPairs)
        each(id);
    };
    threads.emplace_back([&, meet, ids_of, pair] {
      std::mt19937 random(1000 + pair);
      ids_of([&](ListenerId id) {
        // Read before both sides start, so that a reload anywhere in the interleaving counts.
        const std::uint64_t before = reloads.load();
        meet->arrive_and_wait();
        spin(random, 2'000);
        EXPECT_EQ(call(runtime, "TestEcho.watch", "[" + std::to_string(id) + "]"), "null");
        meet->arrive_and_wait();
        if (reloads.load() != before)
          reload_overlapped[id] = 1;
        if (id % 64 == 0)
          balance();
      });
    });
    threads.emplace_back([&, meet, ids_of, pair] {
      std::mt19937 random(2000 + pair);
      ids_of([&](ListenerId id) {
        meet->arrive_and_wait();
        spin(random, cancel_delay.load());
        runtime.cancel(id);
        sink->cancelled(id);
        meet->arrive_and_wait();
      });
    });
  }
  std::thread emitter([&] {
    for (long value = 0; !done.load(); ++value)
      call(runtime, "TestEcho.emit", "[" + std::to_string(value) + "]");
  });
  std::thread reloader([&] {
    std::mt19937 random(3);
    while (!done.load()) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 20000)(random)));
      reloads.fetch_add(1);
      runtime.connect();
      reloads.fetch_add(1);
    }
  });
  for (auto& thread : threads)
    thread.join();
  done.store(true);
  emitter.join();
  reloader.join();

  // Let aborted tasks finish: then every started stream still running has a table entry.
  for (int i = 0; i < 2000 && testing::running_test_watch_streams() != hub.listener_count(); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(testing::running_test_watch_streams(), hub.listener_count());
  std::size_t overlapped = 0;
  for (ListenerId id = 1; id <= kListeners; ++id) {
    if (reload_overlapped[id]) {
      ++overlapped;
      continue;
    }
    EXPECT_FALSE(hub.has_early_cancel(id)) << id;
    EXPECT_EQ(sink->late(id), 0u) << id;
  }
  for (const ListenerId id : testing::running_test_watch_listeners()) {
    EXPECT_TRUE(reload_overlapped[id]) << "listener " << id << " outlived its cancellation";
  }
  EXPECT_EQ(sink->out_of_order(), 0u);

  // A last reload ends whatever a reload let run; nothing is left behind.
  runtime.connect();
  for (int i = 0; i < 2000 && testing::running_test_watch_streams() > 0; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(testing::running_test_watch_streams(), 0u);
  EXPECT_EQ(hub.listener_count(), 0u);
  // Both orders must have occurred, or the test proved little.
  const testing::TestWatchCounts counts = testing::test_watch_counts();
  EXPECT_GT(counts.registered, kListeners / 10);
  EXPECT_GT(counts.suppressed, kListeners / 10);
  std::cout << "[ stress   ] " << kListeners << " listeners: " << counts.registered
            << " registered then cancelled, " << counts.suppressed
            << " cancelled before they started, " << overlapped << " overlapped by a reload; "
            << sink->events() << " events\n";
}

}  // namespace
}  // namespace halvorsine::rpc
