// Feeds generated sync responses (1,000 rooms, 50,000 events in all) through the storing of
// sync responses into a fresh sealed store, and prints events per second (by the clock and by
// the CPU time the storing took, which a busy machine disturbs less) and peak memory.
//
//   halvorsine_sync_bench [--counting] [rooms] [total events]
//
// With `--counting`, the rooms' unread counts are kept as events are stored, as for a signed-in
// account whose room list has started.

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sdk/rooms/room_store.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "sdk/sync/sync_response_store.hpp"
#include "sdk/sync/testing/sync_json.hpp"

namespace {

using namespace halvorsine::sdk;
using namespace halvorsine::sdk::sync::testing;
using Clock = std::chrono::steady_clock;

// Must equal the number of state events that `initial_response()` lists per room, because the
// event count is worked out from it and not from the JSON.
constexpr int kStatePerRoom = 6;
constexpr int kInitialTimeline = 20;

std::string room_id(int room) {
  return "!room" + std::to_string(room) + ":bench.example";
}
std::string user_id(int user) {
  return "@user" + std::to_string(user) + ":bench.example";
}

// Room and serial together make the event id, and the sender cycles through the three members.
// `message(4, 25)` has the id "$e4_25", comes from user 1 as 25 % 3 is 1, and is dated 25 ms after
// the base time.
json message(int room, long serial) {
  return message_event("$e" + std::to_string(room) + "_" + std::to_string(serial),
                       user_id(static_cast<int>(serial % 3)),
                       "Message number " + std::to_string(serial) + " with a few words of text",
                       1'700'000'000'000 + static_cast<std::uint64_t>(serial));
}

// The first response: every room with its state and a full first timeline.
std::string initial_response(int rooms, long& events) {
  auto response = sync_response("batch-0");
  for (int r = 0; r < rooms; ++r) {
    auto& room = joined_room(response, room_id(r));
    room["state"]["events"] = {
        state_event("m.room.create", "", {{"room_version", "11"}}),
        state_event("m.room.name", "", {{"name", "Room " + std::to_string(r)}}),
        state_event("m.room.topic", "", {{"topic", "Topic of room " + std::to_string(r)}}),
        member_event(user_id(0), "join", "User Zero"),
        member_event(user_id(1), "join", "User One"),
        member_event(user_id(2), "join", "User Two"),
    };
    room["summary"] = {{"m.heroes", {user_id(1), user_id(2)}}, {"m.joined_member_count", 3}};
    for (int i = 0; i < kInitialTimeline; ++i)
      room["timeline"]["events"].push_back(message(r, i));
    // Marks the timeline as cut off, with a token for what came before, so storing has a gap to
    // record in each room.
    room["timeline"]["limited"] = true;
    room["timeline"]["prev_batch"] = "prev-" + std::to_string(r);
    room["unread_notifications"] = {{"notification_count", 1}, {"highlight_count", 0}};
    // 6 + 20 = 26 per room, so 1,000 rooms make 26,000 events in the first response.
    events += kStatePerRoom + kInitialTimeline;
  }
  return response.dump();
}

// A later response: `count` new messages spread over the rooms, with a receipt for each.
std::string incremental_response(int batch, int rooms, int count, long& serial, long& events) {
  auto response = sync_response("batch-" + std::to_string(batch));
  for (int i = 0; i < count; ++i, ++serial) {
    // `serial` runs on across responses, so the rooms take turns: with 1,000 rooms and 1,000
    // messages, each room gets one.
    const int r = static_cast<int>(serial % rooms);
    auto& room = joined_room(response, room_id(r));
    // The offset skips the serials 0 to 19 that the first timeline used. Serial 0 becomes "$e0_20"
    // and does not collide with an event already stored.
    auto event = message(r, serial + kInitialTimeline);
    // Assigned, not appended: if a room gets several messages in one response, its receipt names
    // the last of them. It reads the event's id and so has to come before the event is moved
    // below.
    room["ephemeral"]["events"] = {
        {{"type", "m.receipt"},
         {"content", {{event["event_id"], {{"m.read", {{user_id(1), {{"ts", 1}}}}}}}}}}};
    room["timeline"]["events"].push_back(std::move(event));
    ++events;
  }
  return response.dump();
}

// The CPU time this thread has used, in seconds.
double thread_cpu_seconds() {
  // Counts the calling thread alone; work done on another thread would not show in this figure.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The size of every file in the store's folder (the database, its -wal file and the rest).
double store_mib(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      bytes += entry.file_size();
  }
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

long peak_rss_kib() {
  // Linux gives this in KiB. It is the highest value since the process began, so building and
  // parsing the JSON count towards it too.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const bool counting = argc > 1 && std::string_view(argv[1]) == "--counting";
  // The flag is recognised only as the first argument. Shifting past it leaves the numbers at the
  // same places with or without it: after `--counting 200 10000`, `argv[1]` is "200".
  if (counting) {
    --argc;
    ++argv;
  }
  const int rooms = argc > 1 ? std::atoi(argv[1]) : 1000;
  const long total = argc > 2 ? std::atol(argv[2]) : 50'000;
  const int per_response = 1000;

  store::testing::TempDirectory directory;
  auto account = store::AccountStore::open({directory.path(), "bench",
                                            store::store_secret_from_passphrase(std::string(
                                                "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="))});
  if (!account) {
    std::fprintf(stderr, "cannot open the store: %s\n", account.error().message().c_str());
    return 1;
  }
  auto room_store =
      rooms::RoomStore::open(std::shared_ptr<store::AccountStore>(std::move(*account)));
  if (!room_store || !sync::prepare_sync_tables((*room_store)->account_store())) {
    std::fprintf(stderr, "cannot open the room store\n");
    return 1;
  }
  // Has to come before the first response, so that counts are kept from the first event on, for
  // the same user id that is passed on when storing.
  if (counting && !(*room_store)->keep_counts_for("@me:bench.example")) {
    std::fprintf(stderr, "cannot start counting\n");
    return 1;
  }

  long events = 0;
  long serial = 0;
  int responses = 0;
  Clock::duration parsing{};
  Clock::duration storing{};
  double storing_cpu = 0;
  double first_cpu = 0;  // the initial response (every room's state and first timeline)
  long first_events = 0;
  std::optional<std::string> since;
  // With the defaults, the first response brings 26,000 events and 24 more bring 1,000 each, up to
  // 50,000. The first always goes in whole, even if it exceeds the total asked for.
  while (events < total) {
    const std::string text =
        responses == 0
            ? initial_response(rooms, events)
            : incremental_response(responses, rooms,
                                   static_cast<int>(std::min<long>(per_response, total - events)),
                                   serial, events);
    // The clock starts once the text exists, so generating it is not measured. Parsing and storing
    // are timed apart.
    const auto parse_start = Clock::now();
    const auto response = json::parse(text);
    const auto store_start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    auto stored = sync::store_sync_response(**room_store, response, since, "@me:bench.example");
    const double cpu = thread_cpu_seconds() - cpu_start;
    storing_cpu += cpu;
    // The first response carries every room's state and is unlike the rest, so its share is kept
    // to be reported on its own.
    if (responses == 0) {
      first_cpu = cpu;
      first_events = events;
    }
    const auto store_end = Clock::now();
    // The result has two layers, and either one being empty ends the run, since the next response
    // needs the token taken from it.
    if (!stored || !*stored) {
      std::fprintf(stderr, "response %d was not stored\n", responses);
      return 1;
    }
    // The next call passes this as the position it continues from, as a real client would; the
    // first call has none.
    since = (*stored)->next_batch;
    parsing += store_start - parse_start;
    storing += store_end - store_start;
    ++responses;
  }

  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("sync responses: %d, rooms: %zu, events: %ld\n", responses,
              (*room_store)->rooms().size(), events);
  std::printf("storing (one transaction per response, sealed%s): %.2f s, %.0f events/s\n",
              counting ? ", counting" : "", seconds(storing),
              static_cast<double>(events) / seconds(storing));
  std::printf("storing by CPU time: %.2f s, %.0f events/s\n", storing_cpu,
              static_cast<double>(events) / storing_cpu);
  // The later responses' figures are what remains after subtracting the first: by default 50,000 -
  // 26,000 = 24,000 events.
  std::printf(
      "  of which the initial response: %.2f s, %.0f events/s; the later ones: %.2f s, "
      "%.0f events/s\n",
      first_cpu, static_cast<double>(first_events) / first_cpu, storing_cpu - first_cpu,
      static_cast<double>(events - first_events) / (storing_cpu - first_cpu));
  std::printf("parsing + storing: %.2f s, %.0f events/s\n", seconds(parsing + storing),
              static_cast<double>(events) / seconds(parsing + storing));
  std::printf("peak memory (maxrss): %.1f MiB\n", static_cast<double>(peak_rss_kib()) / 1024.0);
  // Measured while the store is still open, so its -wal file counts as it stands.
  std::printf("store on disk: %.1f MiB\n", store_mib(directory.path()));
  return 0;
}
