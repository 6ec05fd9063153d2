// Messages arriving one by one into an open room: 10,000 events, each stored by its own write
// (as one sync response stores it), taken by the open live timeline and turned into the watch's
// event (its diffs converted to timeline entries and written as JSON). Every tenth message is a
// reply to an earlier one; every tenth write also moves another member's read receipt, edits an
// earlier message, reacts to one and takes an earlier reaction back.
//
// With --bulk, only the messages around the reported counts arrive one by one, the others in
// writes of up to 500 (for a timeline whose work per event is too slow to wait for 10,000).
//
// Prints, around 100, 1,000 and 10,000 loaded events, the mean (and median) time per event from the
// end of its write until the watch's event for it is written (the timeline's own work), and the
// whole time per event including the write.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr const char* kRoom = "!bench:bench";
const char* const kSenders[] = {"@anna:bench", "@ben:bench", "@cleo:bench"};

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

json message(int i) {
  json content = {{"msgtype", "m.text"},
                  {"body", "message " + std::to_string(i) + " with a few words in it"}};
  if (i % 10 == 5)
    content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$e" + std::to_string(i - 3)}}}};
  return {{"event_id", "$e" + std::to_string(i)},
          {"type", "m.room.message"},
          {"sender", kSenders[i % 3]},
          {"origin_server_ts", 1'700'000'000'000 + static_cast<std::int64_t>(i) * 1'000},
          {"content", std::move(content)}};
}

// What comes with message `i` about earlier ones: every tenth write edits a message, one
// reacts to a message and one takes that reaction back.
std::vector<json> relations(int i) {
  const auto base = [&](const std::string& id, const char* type, json content) {
    return json{{"event_id", id},
                {"type", type},
                {"sender", kSenders[i % 3]},
                {"origin_server_ts", 1'700'000'000'000 + static_cast<std::int64_t>(i) * 1'000},
                {"content", std::move(content)}};
  };
  const auto id = [](int n) { return "$e" + std::to_string(n); };
  std::vector<json> events;
  if (i % 10 == 3 && i > 3)  // the same sender as message i - 3
    events.push_back(
        base("$x" + std::to_string(i), "m.room.message",
             {{"msgtype", "m.text"},
              {"body", "* edited"},
              {"m.new_content", {{"msgtype", "m.text"}, {"body", "edited"}}},
              {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", id(i - 3)}}}}));
  if (i % 10 == 7)
    events.push_back(base(
        "$r" + std::to_string(i), "m.reaction",
        {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", id(i - 4)}, {"key", "👍"}}}}));
  if (i % 10 == 9)
    events.push_back(base("$d" + std::to_string(i), "m.room.redaction",
                          {{"redacts", "$r" + std::to_string(i - 2)}}));
  return events;
}

bool join_room(sdk::rooms::RoomStore& store) {
  return store
      .write([](sdk::rooms::RoomStoreWriter& writer) -> Expected<Unit, sdk::Error> {
        writer.set_membership(kRoom, sdk::rooms::Membership::join);
        int n = 0;
        for (const auto* user : kSenders)
          writer.put_state_event(kRoom,
                                 {{"type", "m.room.member"},
                                  {"state_key", user},
                                  {"sender", user},
                                  {"event_id", "$m" + std::to_string(++n)},
                                  {"origin_server_ts", 1},
                                  {"content", {{"membership", "join"}, {"displayname", user}}}});
        return Unit{};
      })
      .has_value();
}

// Stores the messages `first` to `last` in one write.
bool store_messages(sdk::rooms::RoomStore& store, int first, int last) {
  return store
      .write([=](sdk::rooms::RoomStoreWriter& writer) -> Expected<Unit, sdk::Error> {
        json events = json::array();
        for (int i = first; i <= last; ++i) {
          for (auto& related : relations(i))
            events.push_back(std::move(related));
          events.push_back(message(i));
        }
        if (auto appended = writer.append_timeline(kRoom, events, false, std::nullopt); !appended)
          return appended;
        if (last % 10 != 9)
          return Unit{};
        const std::string reader = kSenders[(last + 1) % 3];
        return writer.put_receipts(
            kRoom, {{"type", "m.receipt"},
                    {"content",
                     {{"$e" + std::to_string(last), {{"m.read", {{reader, {{"ts", last}}}}}}}}}});
      })
      .has_value();
}

// Whether message `i` is measured: it falls around one of the loaded counts reported.
bool measured(int i) {
  for (int loaded : {100, 1'000, 10'000})
    if (i >= loaded - 50 && i < loaded + 50)
      return true;
  return false;
}

// What the watch sends for one batch: its diffs as timeline entries, written as JSON.
std::size_t written(const sdk::VectorDiffBatch<sdk::timeline::TimelineItem>& batch) {
  std::vector<timeline::TimelineDiff> diffs;
  for (const auto& change : batch)
    diffs.push_back(timeline::timeline_diff(change, std::nullopt));
  std::string text;
  records::JsonWriter writer(text);
  records::write_json(writer, diffs);
  return text.size();
}

// Whether the timeline's last item is the event `id`. Looked at in place (an edit that changes
// nothing publishes nothing): copying the items would cost more than what is measured.
bool shows_last(sdk::timeline::Timeline& timeline, const std::string& id) {
  bool found = false;
  timeline.items().batch([&](auto& editor) {
    if (editor.size() == 0)
      return;
    const auto& last = editor.items().back();
    found = last.event() && last.event()->event_id == id;
  });
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  // [--bulk] [total]: with --bulk only the measured messages arrive one by one.
  bool bulk = false;
  int total = 10'000;
  for (int a = 1; a < argc; ++a) {
    if (std::string(argv[a]) == "--bulk")
      bulk = true;
    else
      total = std::atoi(argv[a]);
  }
  const auto directory = std::filesystem::temp_directory_path() /
                         ("halvorsine-live-arrival-bench-" + std::to_string(getpid()));
  int status = 0;
  std::vector<double> own(total + 1, 0), whole(total + 1, 0);
  double held_mib = 0;
  {
    auto run = [&](std::shared_ptr<sdk::client::Client> client) -> boost::asio::awaitable<void> {
      auto store = client->room_store();
      if (!join_room(*store)) {
        std::fprintf(stderr, "cannot write the store\n");
        status = 1;
        co_return;
      }
      sdk::timeline::TimelineSetup setup;
      setup.client = client;
      setup.room_id = kRoom;
      setup.focus = sdk::timeline::focus::Live{true};
      setup.filter = timeline::timeline_event_filter;
      auto opened = co_await sdk::timeline::Timeline::build(std::move(setup));
      if (!opened) {
        status = 1;
        co_return;
      }
      std::shared_ptr<sdk::timeline::Timeline> timeline = *opened;
      auto watch = timeline->items().subscribe();
      auto first = co_await watch.next(boost::asio::use_awaitable);
      if (!first) {
        status = 1;
        co_return;
      }
      written(*first);
      for (int i = 1; i <= total;) {
        // With `bulk`, the messages between the measured ones come in writes of up to 500.
        int last = i;
        if (bulk && !measured(i))
          while (last < total && last - i < 499 && !measured(last + 1))
            ++last;
        const auto start = Clock::now();
        if (!store_messages(*store, i, last)) {
          std::fprintf(stderr, "cannot write event %d\n", i);
          status = 1;
          co_return;
        }
        const auto stored = Clock::now();
        const std::string id = "$e" + std::to_string(last);
        do {
          auto [failed, batch] =
              co_await watch.next(boost::asio::as_tuple(boost::asio::use_awaitable));
          if (failed || !batch) {
            status = 1;
            co_return;
          }
          written(*batch);
        } while (!shows_last(*timeline, id));
        const auto done = Clock::now();
        own[last] = microseconds(done - stored);
        whole[last] = microseconds(done - start);
        i = last + 1;
      }
      // What the open timeline holds once all arrived (the store's page cache included).
      malloc_trim(0);
      held_mib = static_cast<double>(mallinfo2().uordblks) / (1024 * 1024);
    };
    if (!bench::run_with_bench_client(directory, run))
      status = 1;
  }
  std::filesystem::remove_all(directory);
  if (status != 0)
    return status;
  std::printf(
      "%d messages arriving %s into an open live timeline\n", total,
      bulk ? "(one by one around the loaded counts below, else in writes of 500)" : "one by one");
  for (int loaded : {100, 1'000, 10'000}) {
    if (loaded > total)
      continue;
    const int from = std::max(1, loaded - 50), to = std::min(total, loaded + 49);
    double own_sum = 0, whole_sum = 0;
    std::vector<double> window;
    for (int i = from; i <= to; ++i) {
      own_sum += own[i];
      whole_sum += whole[i];
      window.push_back(own[i]);
    }
    std::sort(window.begin(), window.end());
    const double n = to - from + 1;
    std::printf(
        "around %5d loaded: timeline %.1f us per event (median %.1f), with the write %.1f us\n",
        loaded, own_sum / n, window[window.size() / 2], whole_sum / n);
  }
  std::printf("heap in use with the timeline open after the last arrival: %.1f MiB\n", held_mib);
  std::printf("peak memory: %.1f MiB\n", static_cast<double>(peak_kib()) / 1024);
  return 0;
}
