// Building a timeline's items while the user's own reactions, redactions and edits are on their
// way: each is shown on the event it changes, which costs one more pass over the loaded events.
// Compares 2,000 loaded events with no queued relation against the same with 1 and with 20.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "sdk/timeline/item_builder.hpp"

namespace {

using namespace halvorsine::sdk;
using nlohmann::json;

constexpr int kEvents = 2000;

timeline::ItemSources sources_with(int relations) {
  timeline::ItemSources sources;
  sources.own_user_id = "@me:bench";
  for (int i = 0; i < kEvents; ++i) {
    const json event = {
        {"event_id", "$e" + std::to_string(i)},
        {"type", "m.room.message"},
        {"sender", i % 2 ? "@me:bench" : "@other:bench"},
        {"origin_server_ts", 1709287200000 + i * 1000},
        {"content", {{"msgtype", "m.text"}, {"body", "message " + std::to_string(i)}}}};
    sources.events.push_back(*timeline::parse_event(event.dump()));
  }
  for (int i = 0; i < relations; ++i) {
    send_queue::LocalEcho echo;
    echo.transaction_id = "t" + std::to_string(i);
    echo.room_id = "!bench:bench";
    echo.event_type = "m.reaction";
    echo.content = json({{"m.relates_to",
                          {{"rel_type", "m.annotation"},
                           {"event_id", "$e" + std::to_string(kEvents - 1 - i)},
                           {"key", "+1"}}}})
                       .dump();
    sources.echoes.push_back(std::move(echo));
  }
  return sources;
}

void BuildItems(benchmark::State& state) {
  const auto sources = sources_with(static_cast<int>(state.range(0)));
  const timeline::ItemSelection selection{timeline::default_event_filter, true, std::nullopt, true};
  for (auto _ : state)
    benchmark::DoNotOptimize(timeline::build_items(sources, selection));
}
BENCHMARK(BuildItems)->Arg(0)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
