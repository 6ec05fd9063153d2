/*
 * Runs the account store against real files in a temporary directory. The tests cover persistence,
 * sealing, transactions, migrations, locking and recovery after a killed process. Many of them
 * open a store, write, close it, and then look at the disk through a second opening, the raw file
 * bytes or a plain SQLite connection. Closing comes first because a live store keeps its lock and
 * its destructor merges the -wal file. Tests that need a second process fork a child, which
 * reports through pipes or dies by a signal.
 */
#include "sdk/store/account_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::store {
namespace {

using namespace std::chrono_literals;

// The sealing test takes the StoreKey alternative of the secret made from this text, so it must be
// accepted as a key and not treated as a passphrase.
constexpr const char* kKeyText = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
constexpr const char* kOtherKeyText = "+/8AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0=";

// A file that cannot be opened reads as an empty string, without an error.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AccountStoreTest : public ::testing::Test {
 protected:
  // A nullopt passphrase asks for an unprotected store, while an empty string is a passphrase like
  // any other. The data directory need not exist, since opening creates it.
  StoreSettings settings(std::optional<std::string> passphrase,
                         std::string location = "account") const {
    return {temp.path() / "data", std::move(location), store_secret_from_passphrase(passphrase)};
  }

  // Opens the default location. A failure is recorded against the test and gives a null pointer. A
  // caller that drops the result closes the store at the end of that statement.
  std::unique_ptr<AccountStore> open(std::optional<std::string> passphrase,
                                     std::span<const ModuleMigrations> modules = {}) const {
    auto opened = AccountStore::open(settings(std::move(passphrase)), modules);
    // The streamed part is evaluated only when the check fails, so error() is not called on a
    // success.
    EXPECT_TRUE(opened) << opened.error();
    return opened ? std::move(*opened) : nullptr;
  }

  // Must follow the default location in settings() and the file name the store uses inside its
  // directory.
  std::filesystem::path database() const { return temp.path() / "data/account/state.sqlite3"; }

  testing::TempDirectory temp;
};

TEST_F(AccountStoreTest, KeepsValuesAcrossReopening) {
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once: three escaped bytes and the five letters of "value" make 8.
  const std::string binary("\0\xff\x01value", 8);
  {
    auto store = open("passphrase");
    ASSERT_TRUE(store->put("room", "!a:x", "first"));
    ASSERT_TRUE(store->put("room", "!a:x", "second"));  // replaces
    ASSERT_TRUE(store->put("room", "!b:x", binary));
    ASSERT_TRUE(store->put("other", "!a:x", ""));
    ASSERT_TRUE(store->put("gone", "k", "v"));
    ASSERT_TRUE(store->remove("gone", "k"));
    // Removing an entry that does not exist counts as success.
    ASSERT_TRUE(store->remove("gone", "never there"));
  }
  // The scope above has ended, so the first store has released its lock; with it still alive this
  // opening would be refused.
  auto store = open("passphrase");
  EXPECT_EQ(*store->get("room", "!a:x"), "second");
  EXPECT_EQ(*store->get("room", "!b:x"), binary);
  // An empty value is a stored value and must stay distinct from the nullopt of a missing entry,
  // checked next.
  EXPECT_EQ(*store->get("other", "!a:x"), "");
  EXPECT_EQ(*store->get("gone", "k"), std::nullopt);
  EXPECT_EQ(*store->get("room", "'; DROP TABLE kv; --"), std::nullopt);
}

TEST_F(AccountStoreTest, ValuesAreSealedOnDiskOnlyWithASecret) {
  for (const auto& passphrase :
       {std::optional<std::string>(kKeyText), std::optional<std::string>("text"),
        std::optional<std::string>()}) {
    // Each secret gets its own directory, because a store can only be reopened with the secret it
    // was created with.
    testing::TempDirectory fresh;
    {
      auto opened =
          AccountStore::open({fresh.path(), "account", store_secret_from_passphrase(passphrase)});
      ASSERT_TRUE(opened) << opened.error();
      EXPECT_EQ((*opened)->is_sealed(), passphrase.has_value());
      ASSERT_TRUE((*opened)->put("ns", "key", "a very recognisable plaintext"));
    }
    const auto bytes = file_bytes(fresh.path() / "account/state.sqlite3");
    // The case without a passphrase must find the text. That shows the search works, so not
    // finding it in the other two cases means something.
    EXPECT_EQ(bytes.find("a very recognisable plaintext") != std::string::npos,
              !passphrase.has_value());
  }
}

TEST_F(AccountStoreTest, AWrongSecretFailsCleanlyAndChangesNothing) {
  struct Case {
    std::optional<std::string> created_with;
    std::optional<std::string> opened_with;
    const char* error;
  };
  // The pairs with "" show that an empty passphrase protects a store: opening it with "text"
  // reports a wrong secret, not a store created without one.
  const Case cases[] = {
      {kKeyText, kOtherKeyText, "the passphrase or key does not open the store \"account\""},
      {kKeyText, "text", "the passphrase or key does not open the store \"account\""},
      {kKeyText, std::nullopt, "the store \"account\" is protected: its passphrase is needed"},
      {"text", "other text", "the passphrase or key does not open the store \"account\""},
      {"text", "", "the passphrase or key does not open the store \"account\""},
      {"", "text", "the passphrase or key does not open the store \"account\""},
      {"text", kKeyText, "the passphrase or key does not open the store \"account\""},
      {std::nullopt, "text",
       "the store \"account\" was created without a passphrase and cannot take one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.created_with) + " then " +
                 ::testing::PrintToString(c.opened_with));
    std::filesystem::remove_all(temp.path() / "data");
    // The temporary store is destroyed at the end of this statement, which merges its -wal file
    // and frees the lock before the bytes are read.
    open(c.created_with)->put("ns", "key", "value");
    const auto before = file_bytes(database());

    auto refused = AccountStore::open(settings(c.opened_with));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.error);
    // Comparing the whole file catches any write by the refused opening, not just damage to the
    // entry.
    EXPECT_EQ(file_bytes(database()), before);
    EXPECT_EQ(*open(c.created_with)->get("ns", "key"), "value");
  }
}

TEST_F(AccountStoreTest, ASealedValueOpensOnlyInItsOwnPlace) {
  {
    auto store = open(kKeyText);
    store->put("ns", "a", "value of a");
    store->put("ns", "b", "value of b");
  }
  // Rows are found by their keys' row keys, which only the store key gives.
  const auto cipher = StoreCipher::with_key(
      std::get<StoreKey>(*store_secret_from_passphrase(std::string(kKeyText))));
  // Only the key goes into the row key, as in the table code; the namespace is a separate column.
  const auto a = cipher.row_key({"a"});
  const auto b = cipher.row_key({"b"});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* update = nullptr;
  // Copies the sealed value of "a" over that of "b", leaving both row keys as they were.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "UPDATE kv SET value = (SELECT value FROM kv WHERE key = ?1) "
                               "WHERE key = ?2",
                               -1, &update, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(update, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(update, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
  // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count is what proves
  // that both the row key and the table layout were right.
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_finalize(update);
  sqlite3_close(db);
  auto store = open(kKeyText);
  EXPECT_EQ(*store->get("ns", "a"), "value of a");
  // The value was sealed for namespace "ns" and key "a", but is now opened for key "b", so the
  // contexts differ and the read must fail.
  auto moved = store->get("ns", "b");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message().find("value of"), std::string::npos);
}

TEST_F(AccountStoreTest, ABatchLandsWhole) {
  auto store = open(kKeyText);
  store->put("ns", "old", "x");
  const std::vector<KvWrite> writes = {
      {"ns", "a", "1"}, {"ns", "b", "2"}, {"ns", "old", std::nullopt}};
  ASSERT_TRUE(store->write_batch(writes));
  EXPECT_EQ(*store->get("ns", "a"), "1");
  EXPECT_EQ(*store->get("ns", "b"), "2");
  EXPECT_EQ(*store->get("ns", "old"), std::nullopt);

  // A transaction that answers an error, or throws, leaves nothing behind.
  auto failed = store->transaction([](StoreTransaction& tx) -> Expected<Unit, Error> {
    // This write succeeds inside the transaction; the error returned next is what keeps it from
    // being committed.
    tx.put("ns", "a", "changed");
    return unexpected(Error::local("stop"));
  });
  EXPECT_EQ(failed.error().message(), "stop");
  // The exception passes through AccountStore::transaction, whose locals roll back, clear the
  // thread mark and unlock the mutex as they are destroyed. The read below would fail or block
  // otherwise.
  EXPECT_THROW(store->transaction([](StoreTransaction& tx) -> Expected<Unit, Error> {
    tx.put("ns", "a", "changed");
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(*store->get("ns", "a"), "1");

  // Calling the store itself from inside its transaction is refused, not a deadlock.
  auto nested = store->transaction([&](StoreTransaction&) -> Expected<Unit, Error> {
    // The store compares thread ids before it touches the mutex, so this call gets an error
    // instead of waiting for a lock its own thread holds.
    auto inner = store->get("ns", "a");
    EXPECT_FALSE(inner);
    return Unit{};
  });
  EXPECT_TRUE(nested);
}

TEST_F(AccountStoreTest, ReleasingTheCacheFreesItsPagesAndKeepsTheValues) {
  auto store = open(kKeyText);
  std::vector<KvWrite> writes;
  // 2000 values of 1000 bytes give about 2 MB, twice the drop required below.
  for (int i = 0; i < 2000; ++i)
    writes.push_back({"ns", std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26))});
  ASSERT_TRUE(store->write_batch(writes));
  // SQLite counts memory for the whole process, so the figure is taken right before the release,
  // with nothing else using SQLite in between.
  const auto cached = sqlite3_memory_used();
  ASSERT_TRUE(store->release_cache());
  EXPECT_LT(sqlite3_memory_used(), cached - 1'000'000);  // the batch's pages, about 2 MB
  EXPECT_EQ(*store->get("ns", "1999"), std::string(1000, 'a' + 1999 % 26));

  auto nested = store->transaction([&](StoreTransaction&) -> Expected<Unit, Error> {
    EXPECT_FALSE(store->release_cache());
    return Unit{};
  });
  EXPECT_TRUE(nested);
}

TEST_F(AccountStoreTest, MigrationsRunOnceAndTogether) {
  ModuleMigrations rooms{"rooms", {{1, "CREATE TABLE rooms (id TEXT PRIMARY KEY)"}}};
  // The first statement is valid and the second is not, so the step fails after it has already
  // created a table that must be rolled back.
  ModuleMigrations broken{"broken", {{1, "CREATE TABLE broken (id TEXT); NOT SQL"}}};
  {
    // "rooms" comes first and succeeds, so the failure of "broken" must undo another module's
    // finished step as well.
    const ModuleMigrations modules[] = {rooms, broken};
    auto refused = AccountStore::open(settings(kKeyText), modules);
    ASSERT_FALSE(refused);
  }
  // The failed open left no store record and no table: the next open starts fresh.
  open(kKeyText, std::span(&rooms, 1));
  // The store is at step 1 for "rooms", so the next opening runs only this step.
  rooms.steps.push_back({2, "ALTER TABLE rooms ADD COLUMN name TEXT"});
  open(kKeyText, std::span(&rooms, 1));
  open(kKeyText, std::span(&rooms, 1));  // nothing left to run: no duplicate column

  // A program that knows fewer steps than the store has is refused.
  rooms.steps.pop_back();
  auto newer = AccountStore::open(settings(kKeyText), std::span(&rooms, 1));
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().message(),
            "the store was written by a newer version of this program (rooms schema 2, this "
            "program knows 1)");
}

TEST_F(AccountStoreTest, OneClientAtATimeInThisProcess) {
  auto first = open(std::nullopt);
  auto second = AccountStore::open(settings(std::nullopt));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "the store \"account\" is already open in this process");
  // The lock belongs to a location, so another one in the same data directory opens while the
  // first is held.
  EXPECT_TRUE(AccountStore::open(settings(std::nullopt, "another")));

  // Waiting for it: the holder lets go after a while.
  std::thread holder([&] {
    std::this_thread::sleep_for(150ms);
    // Destroys the store on this thread. The main thread leaves `first` alone until the join.
    first.reset();
  });
  // With a retry every 50 ms, the tries at about 0, 50 and 100 ms find the store held, and one
  // soon after 150 ms succeeds, well within the 5 s.
  auto waited = AccountStore::open_when_free(settings(std::nullopt), {}, 5s);
  holder.join();
  EXPECT_TRUE(waited) << waited.error();
}

// Runs `child` in a forked process; it reports through the pipe and ends with `_exit`.
template <class Child>
pid_t fork_child(Child child) {
  const pid_t pid = ::fork();
  // Without ending here, the child would return into the test and run the rest of it as a second
  // copy.
  if (pid == 0)
    ::_exit(child());
  return pid;
}

// Returns the raw wait status, which callers take apart with the WIF and WTERMSIG family of
// macros.
int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(AccountStoreTest, OneClientAtATimeAcrossProcesses) {
  // `ready` carries the child's answer to the parent; `release` tells the child when to let go.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const auto child = fork_child([&] {
    auto store = AccountStore::open(settings(std::nullopt));
    const char opened = store ? 'y' : 'n';
    (void)!::write(ready[1], &opened, 1);
    // The read blocks until the parent writes, which keeps the store open in the child meanwhile.
    char ignored;
    (void)!::read(release[0], &ignored, 1);
    // The store is a local of this lambda, so it is closed properly before _exit, which would run
    // no destructors.
    return store ? 0 : 1;
  });
  char opened = 0;
  // Waits until the child has tried to open the store, so the refusal below does not depend on
  // timing.
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y');

  auto refused = AccountStore::open(settings(std::nullopt));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the store \"account\" is in use by another process");

  (void)!::write(release[1], "x", 1);
  // The child may still be closing its store when this starts, hence the retries instead of a
  // single try.
  auto waited = AccountStore::open_when_free(settings(std::nullopt), {}, 5s);
  EXPECT_TRUE(waited) << waited.error();
  EXPECT_EQ(WEXITSTATUS(wait_for(child)), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]})
    ::close(fd);
}

TEST_F(AccountStoreTest, AProcessKilledMidTransactionLeavesTheLastCommit) {
  // Commits and closes before the fork, so the child can take the lock and the parent has a known
  // last commit.
  open(kKeyText)->put("ns", "kept", "before");
  const auto child = fork_child([&] {
    auto store = AccountStore::open(settings(kKeyText));
    if (!store)
      return 1;
    (*store)->transaction([](StoreTransaction& tx) -> Expected<Unit, Error> {
      tx.put("ns", "kept", "overwritten");
      // Adds 6000 values of 500 bytes, about 3 MB of uncommitted data, so that the kill interrupts
      // a large transaction.
      for (int i = 0; i < 6000; ++i)
        tx.put("ns", "new" + std::to_string(i), std::string(500, 'x'));
      ::raise(SIGKILL);  // dies before the commit
      return Unit{};
    });
    return 2;
  });
  const int status = wait_for(child);
  // A child that failed to open or outlived the transaction would exit with 1 or 2, which is not a
  // signal and stops the test here.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // Opening at all shows that the lock did not outlive the killed process.
  auto store = open(kKeyText);
  EXPECT_EQ(*store->get("ns", "kept"), "before");
  EXPECT_EQ(*store->get("ns", "new0"), std::nullopt);
  EXPECT_EQ(*store->get("ns", "new5999"), std::nullopt);
  ASSERT_TRUE(store->put("ns", "after", "works"));
}

// A missing -wal file counts as 0, because SQLite may delete the file at the last close instead of
// leaving it empty.
std::uintmax_t wal_size_of(const std::filesystem::path& database) {
  std::error_code missing;
  const auto size = std::filesystem::file_size(database.string() + "-wal", missing);
  return missing ? 0 : size;
}

TEST_F(AccountStoreTest, AClosedStoreKeepsEverythingInTheDatabaseFile) {
  {
    // Opened without a secret so that the value can be searched for in clear in the file.
    auto store = open(std::nullopt);
    ASSERT_TRUE(store->put("ns", "key", "a value written before the close"));
    ASSERT_GT(wal_size_of(database()), 0u);  // the write went to the -wal file first
  }
  EXPECT_EQ(wal_size_of(database()), 0u);
  EXPECT_NE(file_bytes(database()).find("a value written before the close"), std::string::npos);
}

TEST_F(AccountStoreTest, ALargeWalLeftByAKilledProcessIsMergedAtTheNextOpen) {
  const auto child = fork_child([&] {
    auto store = AccountStore::open(settings(std::nullopt));
    if (!store)
      return 1;
    // 12 batches of 1000 values, each 18 + 500 bytes long, come to about 6.2 MB, above the store's
    // limit of 4 MiB (4,194,304 bytes). Each batch commits on its own.
    for (int batch = 0; batch < 12; ++batch) {
      std::vector<KvWrite> writes;
      for (int i = 0; i < 1000; ++i)
        writes.push_back({"ns", std::to_string(batch) + "/" + std::to_string(i),
                          "a committed value " + std::string(500, 'x')});
      if (!(*store)->write_batch(writes))
        return 2;
    }
    ::raise(SIGKILL);  // ends without closing the store
    return 3;
  });
  const int status = wait_for(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Confirms the starting point: the same limit the store applies at opening has been passed, so
  // the merge must be triggered.
  ASSERT_GT(wal_size_of(database()), 4u << 20);

  auto store = open(std::nullopt);
  // Measured while the store is still open, so the merge was done by the opening and not by the
  // destructor.
  EXPECT_EQ(wal_size_of(database()), 0u);
  EXPECT_NE(file_bytes(database()).find("a committed value"), std::string::npos);
  // The last value of the last batch, so the merge lost nothing at the end of the -wal file.
  EXPECT_EQ(*store->get("ns", "11/999"), "a committed value " + std::string(500, 'x'));
}

}  // namespace
}  // namespace halvorsine::sdk::store
