// What the account store's files show to someone who copies them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sdk/rooms/room_store.hpp"
#include "sdk/send_queue/send_queue_table.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/sealing_params.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "sdk/sync/encryption_inbox.hpp"
#include "sdk/sync/sync_response_store.hpp"
#include "sdk/sync/testing/sync_json.hpp"

namespace halvorsine::sdk::sync {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Not among kMarkers, so the scan of the files does not look for it.
constexpr const char* kMe = "@me:x";

// Every text below names the account's rooms, people or messages. None may be readable in the
// files of a sealed store.
const std::string kRoom = "!markerroom:marker.example";
const std::string kInvite = "!markerinvite:marker.example";
const std::string kRoomName = "Marker Room Name";
const std::string kMember = "@markermember:marker.example";
const std::string kMessage = "marker message body";
const std::string kEventId = "$markerevent";
// Used in four places: a state event, a timeline event, the account data and the queued message,
// so one marker covers the type column or payload of each.
const std::string kEventType = "org.markertype";
const std::string kStateKey = "markerstatekey";
const std::string kTag = "u.markertag";
const std::string kTransaction = "markertxn";
const std::string kQueued = "marker queued body";
// Mostly bare fragments, so a name is found even where its sigil, prefix or suffix is stored
// apart: "markerevent" also matches "$markerevent2", and "markertag" matches without "u.". Stays
// below the strings it copies, since globals in one file are initialized from top to bottom.
const std::vector<std::string> kMarkers = {
    "markerroom", "markerinvite", kRoomName,       kMember,   "markermember",
    kMessage,     "markerevent",  kEventType,      kStateKey, "markertag",
    kTransaction, kQueued,        "marker.example"};

// One sync response that puts markers into joined-room state, timeline, summary, receipts and
// tags, an invite, account data and device lists. expect_everything_read_back() relies on these
// exact values, so change the two together.
json marked_response() {
  auto response = sync_response("s1");
  auto& room = joined_room(response, kRoom);
  room["state"]["events"] = {state_event("m.room.name", "", {{"name", kRoomName}}),
                             member_event(kMember, "join", "Marker Member"),
                             state_event(kEventType, kStateKey, {{"k", 1}})};
  room["timeline"]["events"] = {message_event(kEventId, kMember, kMessage),
                                {{"type", kEventType},
                                 {"event_id", "$markerevent2"},
                                 {"sender", kMember},
                                 {"origin_server_ts", 2},
                                 {"content", json::object()}}};
  // Heroes are given by user id only; the display name expected later, "Marker Member", comes from
  // the member event above.
  room["summary"] = {{"m.heroes", {kMember}}};
  // Receipt content nests event id, then receipt type, then user id; the `ts` of 9 comes back as
  // the receipt's time.
  room["ephemeral"]["events"] = {
      {{"type", "m.receipt"}, {"content", {{kEventId, {{"m.read", {{kMember, {{"ts", 9}}}}}}}}}}};
  room["account_data"]["events"] = {
      {{"type", "m.tag"}, {"content", {{"tags", {{kTag, json::object()}}}}}}};
  response["rooms"]["invite"][kInvite]["invite_state"]["events"] = {
      stripped_event("m.room.member", kMember, {{"membership", "join"}}, kMember)};
  // nlohmann::json reads a braced list of pairs that start with a string as an object, so the
  // extra level of braces here makes `events` an array holding one object.
  response["account_data"] = {{"events", {{{"type", kEventType}, {"content", json::object()}}}}};
  response["device_lists"] = {{"changed", {kMember}}};
  return response;
}

// Builds both the entry that is inserted and the one expected back, so its fields are fixed, the
// queue time of 42 included.
send_queue::LocalEcho queued_entry() {
  send_queue::LocalEcho echo;
  echo.room_id = kRoom;
  echo.transaction_id = kTransaction;
  echo.event_type = kEventType;
  echo.content = json{{"body", kQueued}}.dump();
  echo.queued_at_ms = 42;
  return echo;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "file: marker" for every marker found in a file of the directory, read raw.
std::vector<std::string> markers_in(const fs::path& directory) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const auto bytes = file_bytes(entry.path());
    for (const auto& marker : kMarkers) {
      if (bytes.find(marker) != std::string::npos)
        found.push_back(entry.path().filename().string() + ": " + marker);
    }
  }
  return found;
}

// The parameter is the store passphrase. Both runs check that the data survives reopening; only
// the sealed one searches the files, since an unsealed store may hold the names in clear.
class StoreAtRestTest : public ::testing::TestWithParam<std::optional<std::string>> {
 protected:
  // Called twice by the test, first on an empty directory and then on the files the first round
  // left, so each step has to accept tables that already exist. The account comes first because
  // the room store and the tables are set up on it.
  void open() {
    auto opened = store::AccountStore::open(
        {temp.path(), "account", store::store_secret_from_passphrase(GetParam())});
    ASSERT_TRUE(opened) << opened.error();
    account = std::shared_ptr<store::AccountStore>(std::move(*opened));
    auto room_store = rooms::RoomStore::open(account);
    ASSERT_TRUE(room_store) << room_store.error();
    rooms = std::move(*room_store);
    ASSERT_TRUE(prepare_sync_tables(*account));
    ASSERT_TRUE(account->transaction(
        [](store::StoreTransaction& tx) { return send_queue::ensure_send_queue_table(tx); }));
  }

  // Lets go of the room store before the account it was opened on. Both pointers are dropped so
  // that the next open() has to load from the files.
  void close() {
    rooms.reset();
    account.reset();
  }

  // Everything written above, read back through the store.
  void expect_everything_read_back() {
    const auto info = rooms->room(kRoom);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, kRoomName);
    ASSERT_EQ(info->tags.size(), 1u);
    EXPECT_EQ(info->tags[0].name, kTag);
    ASSERT_EQ(info->heroes.size(), 1u);
    EXPECT_EQ(info->heroes[0].display_name, "Marker Member");
    // The second timeline event, the one of the custom type, is the latest, not the text message
    // before it.
    EXPECT_EQ(info->latest_event_id, "$markerevent2");
    ASSERT_TRUE(rooms->room(kInvite));
    EXPECT_EQ(rooms->room(kInvite)->membership, rooms::Membership::invite);

    const auto members = rooms->members(kRoom);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ((*members)[0].user_id, kMember);
    const auto custom = rooms->state_events(kRoom, kEventType);
    ASSERT_TRUE(custom);
    ASSERT_EQ(custom->size(), 1u);
    EXPECT_EQ((*custom)[0].state_key, kStateKey);
    const auto events = rooms->latest_events(kRoom, 10);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 2u);
    // The events come back oldest first, in the order of the response's timeline.
    EXPECT_EQ((*events)[0].event_id, kEventId);
    EXPECT_EQ(json::parse((*events)[0].payload)["content"]["body"], kMessage);
    const auto receipts = rooms->receipts(kRoom);
    ASSERT_TRUE(receipts);
    EXPECT_EQ(*receipts,
              (std::vector<rooms::Receipt>{{"m.read", "", kMember, kEventId, std::uint64_t{9}}}));
    EXPECT_TRUE(*rooms->account_data(kEventType));

    std::vector<send_queue::LocalEcho> queued;
    ASSERT_TRUE(account->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      auto loaded = send_queue::load_entries(tx);
      if (!loaded)
        return unexpected(std::move(loaded.error()));
      // Entries can only be loaded inside a transaction, so they are moved out to be compared
      // after it has ended.
      queued = std::move(*loaded);
      return Unit{};
    }));
    // The test sets only `error` before store_failure(), yet the loaded entry must also be in the
    // failed state: the kept failure decides the state on loading.
    auto failed = queued_entry();
    failed.state = send_queue::SendState::failed;
    failed.error = "marker failure";
    EXPECT_EQ(queued, std::vector<send_queue::LocalEcho>{failed});
    // Taking also removes the changes, so this helper can pass only once for each stored response.
    const auto changes = take_device_list_changes(*account);
    ASSERT_TRUE(changes);
    EXPECT_EQ(*changes,
              (std::map<std::string, DeviceListChange>{{kMember, DeviceListChange::changed}}));
  }

  store::testing::TempDirectory temp;
  std::shared_ptr<store::AccountStore> account;
  std::shared_ptr<rooms::RoomStore> rooms;
};

// Writes through sync, the send queue and the key-value table, searches the files while open and
// again once closed, then reopens. The reading back at the end shows that the markers were missing
// because they were sealed, not because nothing was written.
TEST_P(StoreAtRestTest, KeepsAnAccountAndNamesNothingOfItWhenSealed) {
  const bool sealed = GetParam().has_value();
  open();
  ASSERT_TRUE(store_sync_response(*rooms, marked_response(), std::nullopt, kMe));
  ASSERT_TRUE(account->transaction([](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    auto echo = queued_entry();
    // The row must exist before its failure can be stored; a failed insert is returned at once and
    // the failure is not attempted.
    if (auto inserted = send_queue::insert_entry(tx, echo); !inserted)
      return inserted;
    echo.error = "marker failure";
    return send_queue::store_failure(tx, echo);
  }));
  // Key and value are both markers, so the search covers the row's key as well as its sealed
  // value.
  ASSERT_TRUE(account->put("markers", kMember, kRoom));
  const auto directory = temp.path() / "account";
  if (sealed) {
    // While open, the newest pages are in the -wal file; after closing, in the database.
    ASSERT_TRUE(fs::exists(directory / "state.sqlite3-wal"));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print each
    // "file: marker" pair.
    EXPECT_EQ(markers_in(directory), std::vector<std::string>{}) << "open";
  }
  close();
  if (sealed) {
    EXPECT_EQ(markers_in(directory), std::vector<std::string>{}) << "closed";
  }

  open();
  expect_everything_read_back();
  EXPECT_EQ(*account->get("markers", kMember), kRoom);
}

// The sealed run's text is canonical Base64 of 32 bytes, so it opens the store with a raw key and
// no key derivation takes place.
INSTANTIATE_TEST_SUITE_P(SealedAndUnsealed, StoreAtRestTest, store::testing::sealed_and_unsealed(),
                         store::testing::sealing_name);

}  // namespace
}  // namespace halvorsine::sdk::sync
