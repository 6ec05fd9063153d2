// Measures one small call through the core without a transport: the call frame is parsed,
// dispatched to a handler, answered and written into a reply frame.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "core/rpc/call_frame.hpp"
#include "core/rpc/hub.hpp"
#include "core/testing/test_rpc_class.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace {

using namespace halvorsine;

// Drops what the hub sends to listeners, so no delivery cost enters the figures.
class NullSink : public rpc::EventSink {
 public:
  void send(rpc::ListenerId, std::string) override {}
};

// The class, the hub and the frame are made once, outside the timed loop. Each iteration then
// answers the same frame from start to end.
void run_calls(benchmark::State& state, const testing::Bytes& frame) {
  testing::install_test_rpc_class();
  boost::asio::io_context io;
  auto hub = rpc::new_rpc_hub(std::make_shared<NullSink>(), io.get_executor());
  std::size_t reply_bytes = 0;
  for (auto _ : state) {
    boost::asio::co_spawn(io, rpc::answer_call_frame(hub, frame),
                          [&](std::exception_ptr, rpc::CallAnswer answer) {
                            reply_bytes = answer.reply_frame.size();
                          });
    io.run();
    // run() returns when no work is left and marks the context as stopped. Without the restart,
    // the next run() would return at once and leave its call unanswered.
    io.restart();
  }
  benchmark::DoNotOptimize(reply_bytes);
}

void BM_EchoCall(benchmark::State& state) {
  run_calls(state, testing::make_call_frame("TestEcho.echo", std::nullopt, R"(["!room:example.org", 42, true])"));
}
BENCHMARK(BM_EchoCall);

void BM_UnbuiltMethodCall(benchmark::State& state) {
  run_calls(state, testing::make_call_frame("HalvorClient.joinUpgradedRoom", 1, R"(["!room:example.org"])"));
}
BENCHMARK(BM_UnbuiltMethodCall);

void BM_BytesCall(benchmark::State& state) {
  // 64 KiB, or 65,536 bytes, passed beside the JSON arguments instead of inside their text.
  const testing::Bytes payload(64 * 1024, 7);
  run_calls(state, testing::make_call_frame("TestEcho.echoBytes", std::nullopt, R"([{"$bytes":0}])", {payload}));
}
BENCHMARK(BM_BytesCall);

}  // namespace

BENCHMARK_MAIN();
