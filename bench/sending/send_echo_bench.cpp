// Send to local echo: the time from handing a message to the send queue until a subscriber of
// the room's echoes holds it, with the entry written to a sealed account store on the way. The
// server is a stand-in that never answers in time, so only the queuing path is measured.
// Prints the median and the 95th percentile.

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "sdk/send_queue/send_queue.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/store_secret.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace asio = boost::asio;
using namespace halvorsine;
using namespace halvorsine::sdk;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 500;
constexpr const char* kRoom = "!bench:example.org";
constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Built outside the coroutine: g++ 12 miscompiles braced JSON with literals inside one.
std::string message_content(int round) {
  return nlohmann::json{{"msgtype", "m.text"}, {"body", "message " + std::to_string(round)}}.dump();
}

// One round: queue a message and wait until the echo subscriber has it.
asio::awaitable<double> one_round(send_queue::SendQueue& queue,
                                  VectorSubscriber<send_queue::LocalEcho>& echoes, int round) {
  const std::string content = message_content(round);
  const auto start = Clock::now();
  auto queued = co_await queue.enqueue(kRoom, "m.room.message", content);
  if (!queued)
    co_return -1;
  for (;;) {
    auto batch = co_await echoes.next();
    if (!batch)
      co_return -1;
    bool seen = false;
    for (const auto& diff : *batch) {
      if (const auto* pushed = std::get_if<diff::PushBack<send_queue::LocalEcho>>(&diff))
        seen = seen || pushed->value.transaction_id == queued->transaction_id;
    }
    if (seen)
      break;
  }
  co_return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

asio::awaitable<std::vector<double>> measure(std::shared_ptr<send_queue::SendQueue> queue) {
  auto echoes = queue->echoes(kRoom)->subscribe();
  co_await echoes.next();  // the first reset
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round)
    times.push_back(co_await one_round(*queue, echoes, round));
  co_return times;
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main() {
  store::testing::TempDirectory directory;
  auto opened = store::AccountStore::open(
      {directory.path(), "bench", store::store_secret_from_passphrase(std::string(kKey))});
  if (!opened) {
    std::fprintf(stderr, "store: %s\n", opened.error().message().c_str());
    return 1;
  }
  std::shared_ptr<store::AccountStore> account(std::move(*opened));

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });

  send_queue::SendQueue::Parts parts;
  parts.executor = io.get_executor();
  parts.store = [account] { return account; };
  parts.room_store = [] { return std::shared_ptr<rooms::RoomStore>(); };
  // A server that takes a minute to answer: every message stays queued.
  parts.sender =
      [](const send_queue::OutgoingEvent&) -> asio::awaitable<Expected<std::string, Error>> {
    asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::minutes(1));
    co_await wait.async_wait(asio::use_awaitable);
    co_return unexpected(Error::transport("no answer"));
  };
  auto queue = send_queue::SendQueue::start(std::move(parts));

  auto times = asio::co_spawn(io, measure(queue), asio::use_future).get();
  queue->shut_down();
  queue.reset();
  work.reset();
  io.stop();
  runner.join();

  if (std::any_of(times.begin(), times.end(), [](double t) { return t < 0; })) {
    std::fprintf(stderr, "a round failed\n");
    return 1;
  }
  std::printf("send to local echo (%d messages, sealed store): median %.1f us, p95 %.1f us\n",
              kRounds, percentile(times, 0.5), percentile(times, 0.95));
  return 0;
}
