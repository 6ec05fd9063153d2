// The room list's first reset with extras: 1,000 joined rooms with 200 cached events each, the
// first page of 5,000 rooms under the default filter, each room summarised with its extras.
// Prints the time of generating the store, of the reset, and the peak memory.

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "core/records/room_filter.hpp"
#include "core/room_list/room_list_extras.hpp"
#include "core/room_list/room_summary.hpp"
#include "core/room_list/space_room_filter.hpp"
#include "sdk/room_list/room_list_service.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/store_secret.hpp"

namespace {

using namespace halvorsine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Must stay a multiple of 100, since main writes whole batches of 100: a value of 1,050 would
// write 1,100 rooms.
constexpr int kRooms = 1000;
constexpr int kEventsPerRoom = 200;
// The push rules below spell this id out in their JSON, so the two must be changed together.
constexpr const char* kMe = "@me:bench";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The highest resident size so far, which Linux gives in KiB. It never goes down during the
// process, so a later reading includes every earlier peak.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The doubled backslash is JSON's escape for one, which marks the dot in m.mentions as part of the
// key's name and not as a step into a nested object. A message that mentions the user meets the
// first rule and is highlighted; the others only notify.
json push_rules() {
  return json::parse(R"({"type": "m.push_rules", "content": {"global": {
    "override": [
      {"rule_id": ".m.rule.is_user_mention", "enabled": true,
       "conditions": [{"kind": "event_property_contains", "key": "content.m\\.mentions.user_ids",
                       "value": "@me:bench"}],
       "actions": ["notify", {"set_tweak": "highlight"}]},
      {"rule_id": ".m.rule.contains_display_name", "enabled": true,
       "conditions": [{"kind": "contains_display_name"}],
       "actions": ["notify", {"set_tweak": "highlight"}]}],
    "underride": [
      {"rule_id": ".m.rule.message", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "type", "pattern": "m.room.message"}],
       "actions": ["notify"]}]}}})");
}

// Writes one room: its state, 200 messages from others (every tenth mentions the user), and for
// every other room a read receipt half-way through.
void write_room(sdk::rooms::RoomStoreWriter& writer, int index, std::mt19937& random) {
  const std::string room_id = "!room" + std::to_string(index) + ":bench";
  writer.set_membership(room_id, sdk::rooms::Membership::join);
  writer.update_summary(room_id, {{"m.joined_member_count", 3}, {"m.heroes", {"@a:bench"}}});
  const auto state = [&](const char* type, const std::string& key, json content) {
    // The ids come from the seeded generator, so they are the same in each run as long as the
    // order of these calls stays the same.
    writer.put_state_event(room_id, {{"type", type},
                                     {"state_key", key},
                                     {"sender", "@a:bench"},
                                     {"event_id", "$s" + std::to_string(random())},
                                     {"origin_server_ts", 1},
                                     {"content", std::move(content)}});
  };
  state("m.room.create", "", {{"creator", "@a:bench"}});
  state("m.room.name", "", {{"name", "Room " + std::to_string(index)}});
  state("m.room.member", kMe, {{"membership", "join"}, {"displayname", "Me"}});
  state("m.room.member", "@a:bench", {{"membership", "join"}, {"displayname", "Anna"}});
  json events = json::array();
  for (int i = 0; i < kEventsPerRoom; ++i) {
    json content = {{"msgtype", "m.text"}, {"body", "message " + std::to_string(i)}};
    // True for 0, 10 and so on up to 190, which makes 20 mentions among 200 messages.
    if (i % 10 == 0)
      content["m.mentions"] = {{"user_ids", {kMe}}};
    // Each room has a span of 1,000 for its timestamps and uses 200 of it, so rooms do not overlap
    // and a higher index is more recent. Message 5 of room 3 is $e3_5 at 1,003,005.
    events.push_back({{"type", "m.room.message"},
                      {"sender", "@a:bench"},
                      {"event_id", "$e" + std::to_string(index) + "_" + std::to_string(i)},
                      {"origin_server_ts", 1'000'000 + index * 1000 + i},
                      {"content", std::move(content)}});
  }
  writer.append_timeline(room_id, events, false, std::nullopt);
  // With 200 events these are 100 and 10: half of the messages and half of the mentions.
  writer.set_unread(room_id, {kEventsPerRoom / 2, kEventsPerRoom / 20});
  // The receipt is on message 100, so 99 messages come after it, 9 of them mentions (110 to 190).
  // Rooms with an odd index have no receipt at all, so both cases are measured.
  if (index % 2 == 0) {
    const std::string read =
        "$e" + std::to_string(index) + "_" + std::to_string(kEventsPerRoom / 2);
    writer.put_receipts(room_id, {{"type", "m.receipt"},
                                  {"content", {{read, {{"m.read", {{kMe, {{"ts", 5}}}}}}}}}});
  }
}

// Opens the account's room store in `directory`; none when it cannot be opened.
std::shared_ptr<sdk::rooms::RoomStore> open_rooms(const std::filesystem::path& directory) {
  // The secret is the same on each call, so the second opening in main can read what the first one
  // wrote.
  auto account =
      sdk::store::AccountStore::open({directory, "account",
                                      sdk::store::store_secret_from_passphrase(std::string(
                                          "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="))});
  if (!account)
    return nullptr;
  auto rooms =
      sdk::rooms::RoomStore::open(std::shared_ptr<sdk::store::AccountStore>(std::move(*account)));
  return rooms ? std::move(*rooms) : nullptr;
}

}  // namespace

// With `--uncounted`, the store is written without counts, as by a version that did not keep
// them: the reset then includes counting every room once.
int main(int argc, char** argv) {
  const bool uncounted = argc > 1 && std::string_view(argv[1]) == "--uncounted";
  // The process id keeps runs at the same time out of each other's store.
  const auto directory = std::filesystem::temp_directory_path() /
                         ("halvorsine-room-list-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  int status = 0;
  {
    // Declared outside the inner block because it is printed at the end, while the block's own
    // reference to the store must be gone before the store is opened again.
    double generated = 0;
    {
      auto store = open_rooms(directory);
      if (!store) {
        std::fprintf(stderr, "cannot open the store\n");
        return 1;
      }
      // The rooms are counted as their events are stored, as for a signed-in account.
      if (!uncounted && !store->keep_counts_for(kMe)) {
        std::fprintf(stderr, "cannot start counting\n");
        return 1;
      }
      const auto generating = Clock::now();
      std::mt19937 random(7);
      // Ten writes of 100 rooms each. The push rules go in ahead of the first room, so no message
      // is stored before them.
      for (int first = 0; first < kRooms; first += 100) {
        auto written =
            store->write([&](sdk::rooms::RoomStoreWriter& writer) -> Expected<Unit, sdk::Error> {
              if (first == 0)
                writer.put_account_data(push_rules());
              for (int i = first; i < first + 100; ++i)
                write_room(writer, i, random);
              return Unit{};
            });
        if (!written) {
          std::fprintf(stderr, "cannot write the store\n");
          return 1;
        }
      }
      generated = seconds_since(generating);
    }
    // A warm start: the store is opened again.
    const auto opening = Clock::now();
    auto store = open_rooms(directory);
    const double open_seconds = seconds_since(opening);
    if (!store) {
      std::fprintf(stderr, "cannot open the store again\n");
      return 1;
    }
    // Read after generating and reopening. As the peak cannot fall, the reset shows in the second
    // figure only where it needs more memory than that.
    const long peak_before = peak_kib();

    boost::asio::io_context io;
    std::size_t summaries = 0, mentions = 0;
    double reset_seconds = 0, load_seconds = 0, extras_seconds = 0;
    auto run = [&]() -> boost::asio::awaitable<void> {
      const auto start = Clock::now();
      auto service =
          co_await sdk::room_list::RoomListService::create(store, kMe, io.get_executor());
      if (!service) {
        status = 1;
        co_return;
      }
      load_seconds = seconds_since(start);
      // The page is larger than the 1,000 rooms, so it can hold every room that passes the filter.
      auto view = (*service)->entries(5000);
      view->set_filter(room_list::room_list_filter_for(records::RoomFilter{}, nullptr));
      auto items = view->items();
      const auto extras_start = Clock::now();
      // One call fetches the extras of all items. They are matched by room id below, and a room
      // without an entry is summarised with a null pointer.
      auto extras = co_await room_list::room_list_extras_batch(store, items, kMe);
      extras_seconds = seconds_since(extras_start);
      for (const auto& item : items) {
        const auto found = extras.find(item.room_id());
        const auto summary =
            room_list::room_summary(item, found == extras.end() ? nullptr : &found->second);
        mentions += summary.unread_mentions;
        ++summaries;
      }
      // Taken before the service is stopped, so its shutdown is not part of the time.
      reset_seconds = seconds_since(start);
      (*service)->stop();
      // The service's followers wait for store changes that never come here.
      io.stop();
    };
    boost::asio::co_spawn(io, run, boost::asio::detached);
    // The five minutes are only a limit: io.stop() in the coroutine ends the run as soon as the
    // reset is measured.
    io.run_for(std::chrono::minutes(5));

    std::printf("rooms: %d, cached events per room: %d (store generated in %.2f s)\n", kRooms,
                kEventsPerRoom, generated);
    std::printf("opening the store again: %.3f s%s\n", open_seconds,
                uncounted ? " (written without counts)" : "");
    std::printf("first reset with extras: %zu summaries (%zu unread mentions) in %.3f s\n",
                summaries, mentions, reset_seconds);
    // The two parts add up to less than the whole, which also includes the view, its filter and
    // the summaries.
    std::printf("  of which loading the room list %.3f s, the extras %.3f s\n", load_seconds,
                extras_seconds);
    std::printf("peak memory: %.1f MiB after generating, %.1f MiB after the reset\n",
                static_cast<double>(peak_before) / 1024, static_cast<double>(peak_kib()) / 1024);
  }
  // Outside the block above, so the local reference to the store is already released when its
  // files are removed.
  std::filesystem::remove_all(directory);
  return status;
}
