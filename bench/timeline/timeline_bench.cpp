// Opening a cached room to its first reset: a room whose store holds 500 events (messages from
// three people, every tenth a reply, every fifth with a reaction, some edits, receipts), opened
// as a live timeline and turned into the watch's first event (a reset of timeline entries,
// written as JSON). No server is asked: everything comes from the store.
//
// Prints the median and the 95th percentile of
// - opening: building the timeline (its first window of events) up to the written reset;
// - the full room: the reset of a timeline that has paged back through all 500 events.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench/timeline/bench_client.hpp"
#include "core/records/json_writer.hpp"
#include "core/timeline/timeline_event_filter.hpp"
#include "core/timeline/watch_timeline.hpp"
#include "sdk/client/client_builder.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/store_secret.hpp"
#include "sdk/timeline/timeline.hpp"

namespace {

using namespace halvorsine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Counts messages only. room_events adds a reaction to every fifth one (100) and an edit to every
// twenty-fifth (20), so the store gets 620 events. The receipts in fill_room name $e480 and $e499,
// so a value below 500 would leave them pointing at messages that are not there.
constexpr int kEvents = 500;
constexpr int kRounds = 200;
constexpr const char* kRoom = "!bench:bench";

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the values by copy, so sorting leaves the caller's samples in the order they were
// measured. The index is cut down, not interpolated: for 200 samples, 0.5 gives 99.5 and picks
// index 99, the lower of the two middle values, and 0.95 gives 189.05 and picks index 189.
double percentile(std::vector<double> values, double fraction) {
  // Without this, size() - 1 would wrap around for an empty vector and the index would be far out
  // of range. It happens when a run stops before its first sample.
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Linux gives ru_maxrss in KiB. It is the highest point of the whole process, so filling the store
// counts as well as the rounds.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string sender_of(int i) {
  static const char* const kSenders[] = {"@anna:bench", "@ben:bench", "@cleo:bench"};
  return kSenders[i % 3];
}

json room_events() {
  json events = json::array();
  const auto add = [&](json event) { events.push_back(std::move(event)); };
  for (int i = 0; i < kEvents; ++i) {
    const std::string id = "$e" + std::to_string(i);
    json content = {{"msgtype", "m.text"},
                    {"body", "message " + std::to_string(i) + " with a few words in it"}};
    // The smallest such i is 5, so i - 3 is never negative and the answered message always comes
    // earlier: message 15 replies to $e12.
    if (i % 10 == 5)
      content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$e" + std::to_string(i - 3)}}}};
    if (i % 7 == 0) {
      content["format"] = "org.matrix.custom.html";
      content["formatted_body"] = "<p>message <b>" + std::to_string(i) + "</b></p>";
    }
    // Messages lie one minute apart; the reaction and the edit below add 1 and 2 ms, which keeps
    // them between their message and the next. The product i * 60'000 is computed as int and holds
    // only up to i = 35,791.
    add({{"event_id", id},
         {"type", "m.room.message"},
         {"sender", sender_of(i)},
         {"origin_server_ts", 1'700'000'000'000 + i * 60'000},
         {"content", std::move(content)}});
    // The reaction comes from the next person in the rotation, so nobody reacts to their own
    // message.
    if (i % 5 == 0)
      add({{"event_id", "$r" + std::to_string(i)},
           {"type", "m.reaction"},
           {"sender", sender_of(i + 1)},
           {"origin_server_ts", 1'700'000'000'000 + i * 60'000 + 1},
           {"content",
            {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", id}, {"key", "👍"}}}}}});
    // Uses the message's own sender, since Matrix accepts an edit only from whoever wrote the
    // original. Every multiple of 25 is also one of 5, so each edited message has a reaction too.
    if (i % 25 == 0)
      add({{"event_id", "$x" + std::to_string(i)},
           {"type", "m.room.message"},
           {"sender", sender_of(i)},
           {"origin_server_ts", 1'700'000'000'000 + i * 60'000 + 2},
           {"content",
            {{"msgtype", "m.text"},
             {"body", "* edited"},
             {"m.new_content", {{"msgtype", "m.text"}, {"body", "edited " + std::to_string(i)}}},
             {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", id}}}}}});
  }
  return events;
}

Expected<Unit, sdk::Error> fill_room(sdk::rooms::RoomStore& store) {
  auto written = store.write([](sdk::rooms::RoomStoreWriter& writer) -> Expected<Unit, sdk::Error> {
    writer.set_membership(kRoom, sdk::rooms::Membership::join);
    int n = 0;
    for (const auto* user : {"@anna:bench", "@ben:bench", "@cleo:bench"})
      writer.put_state_event(kRoom, {{"type", "m.room.member"},
                                     {"state_key", user},
                                     {"sender", user},
                                     {"event_id", "$m" + std::to_string(++n)},
                                     {"origin_server_ts", 1},
                                     {"content", {{"membership", "join"}, {"displayname", user}}}});
    writer.append_timeline(kRoom, room_events(), false, std::nullopt);
    writer.put_receipts(kRoom, {{"type", "m.receipt"},
                                {"content",
                                 {{"$e480", {{"m.read", {{"@anna:bench", {{"ts", 5}}}}}}},
                                  {"$e499", {{"m.read", {{"@ben:bench", {{"ts", 6}}}}}}}}}});
    return Unit{};
  });
  if (!written)
    return unexpected(std::move(written.error()));
  return Unit{};
}

// The watch's first event: the reset, converted and written.
std::size_t written_reset(sdk::timeline::Timeline& timeline, std::size_t& entries) {
  auto subscriber = timeline.items().subscribe();
  // The reset is put together here from the current items instead of being awaited from the
  // subscriber, which lets this stay a plain function.
  const auto items = timeline.items().get();
  std::vector<timeline::TimelineDiff> diffs;
  diffs.push_back(
      timeline::timeline_diff(sdk::diff::Reset<sdk::timeline::TimelineItem>{items}, std::nullopt));
  std::string text;
  records::JsonWriter writer(text);
  records::write_json(writer, diffs);
  // Counts timeline items, not stored events, so it need not match the number of messages.
  entries = items.size();
  return text.size();
}

}  // namespace

int main() {
  const auto directory = std::filesystem::temp_directory_path() /
                         ("halvorsine-timeline-bench-" + std::to_string(getpid()));
  int status = 0;
  {
    std::vector<double> opening, full_room;
    std::size_t first_entries = 0, all_entries = 0, first_bytes = 0, all_bytes = 0;
    // Captures the locals around it by reference. That holds because run_with_bench_client returns
    // only after io.run() has ended, and it takes the body as an lvalue, so the lambda needs a
    // name.
    auto run = [&](std::shared_ptr<sdk::client::Client> client) -> boost::asio::awaitable<void> {
      if (!fill_room(*client->room_store())) {
        std::fprintf(stderr, "cannot write the store\n");
        status = 1;
        co_return;
      }
      for (int round = 0; round < kRounds; ++round) {
        sdk::timeline::TimelineSetup setup;
        setup.client = client;
        setup.room_id = kRoom;
        setup.focus = sdk::timeline::focus::Live{true};
        setup.filter = timeline::timeline_event_filter;
        // The clock starts after the setup is filled in, so only the build and the written reset
        // are timed.
        const auto start = Clock::now();
        auto timeline = co_await sdk::timeline::Timeline::build(std::move(setup));
        if (!timeline) {
          status = 1;
          co_return;
        }
        first_bytes = written_reset(**timeline, first_entries);
        opening.push_back(milliseconds_since(start));
        // Only rounds 0, 10, 20 and so on page through the whole room, giving 20 samples against
        // 200 for opening. With 20, the 95th percentile is index 18, the second slowest.
        if (round % 10 != 0)
          continue;
        bool reached = false;
        while (!reached) {
          auto paged = co_await (*timeline)->paginate_back(100);
          if (!paged) {
            status = 1;
            co_return;
          }
          reached = *paged;
        }
        // Started after the paging loop, so loading the older events is not part of this figure.
        const auto reset_start = Clock::now();
        all_bytes = written_reset(**timeline, all_entries);
        full_room.push_back(milliseconds_since(reset_start));
      }
    };
    // False means only that the client could not be built; failures inside the body set status
    // themselves.
    if (!bench::run_with_bench_client(directory, run))
      status = 1;
    std::printf("cached room: %d messages (with reactions, edits, replies), %d rounds\n", kEvents,
                kRounds);
    std::printf("open to first reset: %zu entries, %zu bytes: median %.3f ms, p95 %.3f ms\n",
                first_entries, first_bytes, percentile(opening, 0.5), percentile(opening, 0.95));
    std::printf("reset of the whole room: %zu entries, %zu bytes: median %.3f ms, p95 %.3f ms\n",
                all_entries, all_bytes, percentile(full_room, 0.5), percentile(full_room, 0.95));
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(peak_kib()) / 1024);
  }
  // Must follow run_with_bench_client, whose client keeps its store in this directory.
  std::filesystem::remove_all(directory);
  return status;
}
