#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/schema_migrations.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/store_cipher.hpp"
#include "sdk/store/store_lock.hpp"
#include "sdk/store/store_settings.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::store {

// One write of a batch: a value to put, or nullopt to delete the entry.
struct KvWrite {
  std::string space;  // the namespace
  std::string key;
  std::optional<std::string> value;
};

// The local store of one account: a directory inside the data directory holding an SQLite
// database (WAL), held exclusively by one client in one process.
//
// Blocking: every call does file I/O (and opening may run the passphrase's key derivation), so
// the core calls it from its blocking pool. Thread-safe: one connection, guarded by a mutex;
// calls from several threads are serialised. A `transaction` callback must use the
// `StoreTransaction` it is given: a call back into the store from inside it fails.
class AccountStore {
 public:
  // Opens the store, creating it if it is new, and brings the store's own tables and those of
  // `modules` to their newest schema in one transaction. Fails with a clear error and changes
  // nothing for an invalid location (before anything is created), a store held by another
  // client, or a secret that does not open the store.
  static Expected<std::unique_ptr<AccountStore>, Error> open(
      const StoreSettings& settings, std::span<const ModuleMigrations> modules = {});

  // As `open`, but while the store is held by another client, retries until it is free or
  // `patience` has passed.
  static Expected<std::unique_ptr<AccountStore>, Error> open_when_free(
      const StoreSettings& settings, std::span<const ModuleMigrations> modules,
      std::chrono::milliseconds patience);

  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;
  ~AccountStore();

  const std::string& location() const { return location_; }
  const std::filesystem::path& directory() const { return directory_; }
  bool is_sealed() const { return cipher_.seals(); }

  Expected<std::optional<std::string>, Error> get(std::string_view space, std::string_view key);
  Expected<Unit, Error> put(std::string_view space, std::string_view key, std::string_view value);
  Expected<Unit, Error> remove(std::string_view space, std::string_view key);

  // Applies every write in one transaction: all of them land, or none.
  Expected<Unit, Error> write_batch(std::span<const KvWrite> writes);

  // Runs `work` in one write transaction, committed when it answers success and rolled back
  // when it answers an error or throws.
  using TransactionWork = std::function<Expected<Unit, Error>(StoreTransaction&)>;
  Expected<Unit, Error> transaction(const TransactionWork& work);

  // Gives the connection's cached pages back to the heap; later reads fetch them again.
  Expected<Unit, Error> release_cache();

 private:
  struct Parts;
  struct OpenFailure;
  static Expected<std::unique_ptr<AccountStore>, OpenFailure> try_open(
      const StoreSettings& settings, std::span<const ModuleMigrations> modules);
  explicit AccountStore(Parts parts);

  // Locks the store for one call; fails for a call from inside a transaction's callback.
  Expected<std::unique_lock<std::mutex>, Error> enter();

  std::string location_;
  std::filesystem::path directory_;
  StoreLock lock_;  // released after the connection is closed (members end in reverse order)
  SqliteConnection connection_;
  StoreCipher cipher_;
  std::mutex mutex_;
  std::atomic<std::thread::id> transaction_thread_{};
};

}  // namespace halvorsine::sdk::store
