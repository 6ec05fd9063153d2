// Opening a store that an earlier version of the program kept with identifiers in clear.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sdk/rooms/room_store.hpp"
#include "sdk/rooms/room_store_schema.hpp"
#include "sdk/send_queue/send_queue_table.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/kv_table.hpp"
#include "sdk/store/store_protection.hpp"
#include "sdk/store/testing/sealing_params.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "sdk/sync/encryption_inbox.hpp"
#include "sdk/sync/sync_response_store.hpp"
#include "sdk/sync/sync_token.hpp"

namespace halvorsine::sdk::sync {
namespace {

namespace fs = std::filesystem;
using send_queue::LocalEcho;
using send_queue::SendState;

const std::string kRoom = "!oldroom:old.example";
const std::string kOtherRoom = "!otherroom:old.example";
const std::string kUser = "@olduser:old.example";

LocalEcho echo(const std::string& room, const std::string& transaction, const std::string& body,
               std::optional<std::string> error = std::nullopt) {
  LocalEcho entry;
  entry.room_id = room;
  entry.transaction_id = transaction;
  entry.event_type = "m.room.message";
  entry.content = R"({"msgtype":"m.text","body":")" + body + "\"}";
  entry.queued_at_ms = 1000 + static_cast<std::int64_t>(body.size());
  if (error) {
    entry.state = SendState::failed;
    entry.error = std::move(error);
  }
  return entry;
}

const std::vector<LocalEcho> kQueued = {echo(kRoom, "txn-1", "first"),
                                        echo(kOtherRoom, "txn-2", "second", "refused"),
                                        echo(kRoom, "txn-3", "third")};

// A value bound as a blob; other texts are bound as text, as the older layout kept them.
struct Sealed {
  std::string bytes;
};

void run(store::SqliteConnection& connection, const char* sql, auto... values) {
  auto statement = connection.prepare(sql);
  ASSERT_TRUE(statement) << statement.error();
  int index = 0;
  const auto bind = [&](const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_integral_v<Value>)
      ASSERT_TRUE(statement->bind_int(++index, value));
    else if constexpr (std::is_same_v<Value, Sealed>)
      ASSERT_TRUE(statement->bind_blob(++index, value.bytes));
    else
      ASSERT_TRUE(statement->bind_text(++index, value));
  };
  (bind(values), ...);
  ASSERT_TRUE(statement->run()) << sql;
}

// The store as that version left it: each module at its first schema step, rows keyed by ids in
// clear, values sealed for those ids.
void write_older_store(const fs::path& directory, const std::optional<store::StoreSecret>& secret) {
  fs::create_directories(directory);
  auto connection = store::SqliteConnection::open(directory / "state.sqlite3");
  ASSERT_TRUE(connection) << connection.error();
  // That version deleted without overwriting.
  ASSERT_TRUE(connection->execute("PRAGMA secure_delete=OFF"));
  ASSERT_TRUE(connection->execute("BEGIN"));
  ASSERT_TRUE(connection->execute(
      "CREATE TABLE schema_version (module TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL) "
      "WITHOUT ROWID"));
  for (const auto* module :
       {&store::store_module_migrations(), &rooms::room_store_migrations(),
        &send_queue::send_queue_migrations(), &encryption_inbox_migrations()}) {
    ASSERT_TRUE(connection->execute(module->steps[0].sql));
    run(*connection, "INSERT INTO schema_version (module, version) VALUES (?1, 1)",
        std::string(module->module));
  }
  auto cipher = store::unlock_store(*connection, secret, /*is_new=*/true, "account");
  ASSERT_TRUE(cipher) << cipher.error();

  const auto kv = [&](const std::string& space, const std::string& key, const std::string& value) {
    run(*connection, "INSERT INTO kv (namespace, key, value) VALUES (?1, ?2, ?3)", space, key,
        Sealed{cipher->seal({"kv", space, key}, value)});
  };
  kv("sync", "next_batch", "s41");
  kv("client", "session_meta", "the session");
  for (const auto& entry : kQueued) {
    const Sealed failure{
        entry.error ? cipher->seal({"send_queue_failure", entry.room_id, entry.transaction_id},
                                   R"({"error":")" + *entry.error + "\"}")
                    : std::string()};
    const Sealed content{
        cipher->seal({"send_queue", entry.room_id, entry.transaction_id}, entry.content)};
    if (entry.error) {
      run(*connection,
          "INSERT INTO send_queue (room_id, txn_id, event_type, queued_at, content, failure) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          entry.room_id, entry.transaction_id, entry.event_type, entry.queued_at_ms, content,
          failure);
    } else {
      run(*connection,
          "INSERT INTO send_queue (room_id, txn_id, event_type, queued_at, content) "
          "VALUES (?1, ?2, ?3, ?4, ?5)",
          entry.room_id, entry.transaction_id, entry.event_type, entry.queued_at_ms, content);
    }
  }
  run(*connection, "INSERT INTO rooms (room_id, membership) VALUES (?1, 'join')", kRoom);
  run(*connection,
      "INSERT INTO room_state (room_id, event_type, state_key, event) VALUES (?1, ?2, ?3, ?4)",
      kRoom, std::string("m.room.member"), kUser,
      Sealed{cipher->seal({"room_state", kRoom, "m.room.member", kUser}, "{}")});
  run(*connection, "INSERT INTO device_list_changes (user_id, change) VALUES (?1, 'left')", kUser);
  // A cached timeline of many pages: its table is dropped, and every page it filled is freed.
  for (int i = 0; i < 200; ++i) {
    run(*connection,
        "INSERT INTO room_timeline (room_id, position, kind, event_id, payload) "
        "VALUES (?1, ?2, 0, ?3, ?4)",
        kRoom, i, "$oldevent-" + std::to_string(i),
        Sealed{cipher->seal({"room_timeline", kRoom, std::to_string(i)}, std::string(400, 'y'))});
  }
  // Messages sent long ago: their rows are gone, but the pages they filled are left free.
  for (int i = 0; i < 200; ++i) {
    run(*connection,
        "INSERT INTO send_queue (room_id, txn_id, event_type, queued_at, content) "
        "VALUES (?1, ?2, 'm.room.message', 1, ?3)",
        std::string("!sentroom:old.example"), "sent-" + std::to_string(i),
        Sealed{std::string(500, 'x')});
  }
  run(*connection, "DELETE FROM send_queue WHERE room_id = ?1",
      std::string("!sentroom:old.example"));
  ASSERT_TRUE(connection->execute("COMMIT"));
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the store, read raw, is free of the older store's identifiers.
void expect_no_ids_in(const fs::path& directory, const char* when) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const auto bytes = file_bytes(entry.path());
    for (const auto* id :
         {"oldroom", "otherroom", "olduser", "txn-", "next_batch", "sentroom", "oldevent"})
      EXPECT_EQ(bytes.find(id), std::string::npos)
          << when << ", " << entry.path().filename() << ": " << id;
  }
}

class OlderStoreLayoutTest : public ::testing::TestWithParam<std::optional<std::string>> {
 protected:
  std::optional<store::StoreSecret> secret() const {
    return store::store_secret_from_passphrase(GetParam());
  }

  // Opens the store as a client does, and answers the queued entries.
  std::vector<LocalEcho> open() {
    auto opened = store::AccountStore::open({temp.path(), "account", secret()});
    EXPECT_TRUE(opened) << opened.error();
    if (!opened)
      return {};
    account = std::shared_ptr<store::AccountStore>(std::move(*opened));
    auto room_store = rooms::RoomStore::open(account);
    EXPECT_TRUE(room_store) << room_store.error();
    if (room_store)
      rooms = std::move(*room_store);
    EXPECT_TRUE(prepare_sync_tables(*account));
    std::vector<LocalEcho> entries;
    EXPECT_TRUE(account->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      if (auto ready = send_queue::ensure_send_queue_table(tx); !ready)
        return ready;
      auto loaded = send_queue::load_entries(tx);
      if (!loaded)
        return unexpected(std::move(loaded.error()));
      entries = std::move(*loaded);
      return Unit{};
    }));
    return entries;
  }

  void close() {
    rooms.reset();
    account.reset();
  }

  store::testing::TempDirectory temp;
  std::shared_ptr<store::AccountStore> account;
  std::shared_ptr<rooms::RoomStore> rooms;
};

TEST_P(OlderStoreLayoutTest, KeepsTheQueueAndTheSessionAndSyncsTheRoomsAgain) {
  const auto directory = temp.path() / "account";
  write_older_store(directory, secret());

  // Nothing queued is lost, in order, with its failure.
  EXPECT_EQ(open(), kQueued);
  EXPECT_EQ(*account->get("client", "session_meta"), "the session");
  // The rooms were a cache of the server's: emptied, and sync starts over to fill them.
  EXPECT_EQ(*read_sync_token(*account), std::nullopt);
  EXPECT_TRUE(rooms->rooms().empty());
  EXPECT_EQ(*take_device_list_changes(*account),
            (std::map<std::string, DeviceListChange>{{kUser, DeviceListChange::left}}));
  // Nothing of the older tables stays, in the database or its -wal file, from the moving on.
  if (GetParam())
    expect_no_ids_in(directory, "moved");
  close();

  // Moved once: opening again finds the same.
  EXPECT_EQ(open(), kQueued);
  if (GetParam())
    expect_no_ids_in(directory, "open");
  close();
  if (GetParam())
    expect_no_ids_in(directory, "closed");
}

INSTANTIATE_TEST_SUITE_P(SealedAndUnsealed, OlderStoreLayoutTest,
                         store::testing::sealed_and_unsealed(), store::testing::sealing_name);

}  // namespace
}  // namespace halvorsine::sdk::sync
