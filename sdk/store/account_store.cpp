#include "sdk/store/account_store.hpp"

#include <algorithm>
#include <system_error>

#include "sdk/store/kv_table.hpp"
#include "sdk/store/private_files.hpp"
#include "sdk/store/sqlite_transaction.hpp"
#include "sdk/store/store_location.hpp"
#include "sdk/store/store_log.hpp"
#include "sdk/store/store_protection.hpp"

namespace halvorsine::sdk::store {

struct AccountStore::Parts {
  std::string location;
  std::filesystem::path directory;
  StoreLock lock;
  SqliteConnection connection;
  StoreCipher cipher;
};

struct AccountStore::OpenFailure {
  bool in_use = false;  // held by another client: waiting may help
  Error error;
};

namespace {

constexpr const char* kDatabaseFileName = "state.sqlite3";
constexpr std::chrono::milliseconds kRetryInterval{50};
// A -wal file larger than this when the store opens was left by a process that ended without
// closing it (killed, or crashed): it is merged at once rather than left to grow with every such
// start until the next automatic checkpoint.
constexpr std::uintmax_t kLargestWalAtOpen = 4u << 20;

std::uintmax_t wal_size(const std::filesystem::path& database) {
  std::error_code error;
  const auto size = std::filesystem::file_size(database.string() + "-wal", error);
  return error ? 0 : size;
}

// Best effort: the data is committed either way, and a later checkpoint does the same.
void empty_wal(SqliteConnection& connection) {
  if (auto checkpoint = connection.checkpoint(); !checkpoint)
    store_log().warn("the store's -wal file could not be emptied: {}",
                     checkpoint.error().message());
}

Expected<std::filesystem::path, Error> store_directory(const StoreSettings& settings) {
  std::error_code error;
  // A data directory this opening makes is the owner's only; one that exists is the caller's.
  if (std::filesystem::create_directories(settings.data_directory, error) && !error)
    std::filesystem::permissions(settings.data_directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  if (error) {
    return unexpected(Error::local("the data directory could not be created: " + error.message()));
  }
  auto data_directory = std::filesystem::canonical(settings.data_directory, error);
  if (error) {
    return unexpected(Error::local("the data directory could not be read: " + error.message()));
  }
  return data_directory / settings.location;
}

// Sets up or checks the store's protection and brings every schema up to date, in one
// transaction: a failure leaves the database as it was. `older_layout` tells whether the store
// was kept in the layout with identifiers in clear.
Expected<StoreCipher, Error> prepare_database(SqliteConnection& connection,
                                              const StoreSettings& settings,
                                              std::span<const ModuleMigrations> modules,
                                              bool& older_layout) {
  auto transaction = SqliteTransaction::begin(connection);
  if (!transaction)
    return unexpected(std::move(transaction.error()));
  const auto& own = store_module_migrations();
  auto version = schema_version_of(connection, own.module);
  if (!version)
    return unexpected(std::move(version.error()));
  const bool is_new = *version == 0;
  older_layout = *version == 1;
  if (is_new) {
    if (auto created = apply_migrations(connection, std::span(&own, 1)); !created) {
      return unexpected(std::move(created.error()));
    }
  }
  auto cipher = unlock_store(connection, settings.secret, is_new, settings.location);
  if (!cipher)
    return unexpected(std::move(cipher.error()));

  // The store's own tables first, and their rows in the current layout, before any module's
  // steps (which may change rows of `kv`).
  if (auto migrated = apply_migrations(connection, std::span(&own, 1)); !migrated)
    return unexpected(std::move(migrated.error()));
  if (auto moved = move_older_kv_rows(connection, *cipher); !moved)
    return unexpected(std::move(moved.error()));
  if (auto migrated = apply_migrations(connection, modules); !migrated)
    return unexpected(std::move(migrated.error()));
  if (auto committed = transaction->commit(); !committed) {
    return unexpected(std::move(committed.error()));
  }
  return cipher;
}

}  // namespace

Expected<std::unique_ptr<AccountStore>, AccountStore::OpenFailure> AccountStore::try_open(
    const StoreSettings& settings, std::span<const ModuleMigrations> modules) {
  const auto fail = [](Error error) { return unexpected(OpenFailure{false, std::move(error)}); };
  // Checked before anything is created: a location never reaches outside the data directory.
  if (auto valid = check_store_location(settings.location); !valid)
    return fail(valid.error());
  auto directory = store_directory(settings);
  if (!directory)
    return fail(directory.error());
  auto lock = StoreLock::acquire(*directory, settings.location);
  if (!lock)
    return unexpected(OpenFailure{lock.error().in_use, lock.error().error});
  const auto database = *directory / kDatabaseFileName;
  if (auto made = make_private_file(database); !made)
    return fail(made.error());
  auto connection = SqliteConnection::open(database);
  if (!connection)
    return fail(connection.error());
  bool older_layout = false;
  auto cipher = prepare_database(*connection, settings, modules, older_layout);
  if (!cipher)
    return fail(cipher.error());
  // The older layout's free pages (rows deleted before deletions were overwritten) still hold
  // identifiers in clear: the database is rebuilt without them, and the -wal file, which then
  // holds the older pages, is emptied. The rows that other modules move later are deleted with
  // overwriting on, and checkpointed after their transactions.
  connection->take_checkpoint_request();  // a new store's empty older table needs none
  if (older_layout) {
    if (auto rebuilt = connection->execute("VACUUM; PRAGMA wal_checkpoint(TRUNCATE);"); !rebuilt)
      return fail(rebuilt.error());
  } else if (wal_size(database) > kLargestWalAtOpen) {
    empty_wal(*connection);
  }
  return std::unique_ptr<AccountStore>(
      new AccountStore(Parts{settings.location, std::move(*directory), std::move(*lock),
                             std::move(*connection), std::move(*cipher)}));
}

AccountStore::AccountStore(Parts parts)
    : location_(std::move(parts.location)),
      directory_(std::move(parts.directory)),
      lock_(std::move(parts.lock)),
      connection_(std::move(parts.connection)),
      cipher_(std::move(parts.cipher)) {}

// Merges the -wal file into the database at a clean close, so that the database file alone holds
// the store between runs.
AccountStore::~AccountStore() {
  empty_wal(connection_);
}

Expected<std::unique_ptr<AccountStore>, Error> AccountStore::open(
    const StoreSettings& settings, std::span<const ModuleMigrations> modules) {
  return open_when_free(settings, modules, std::chrono::milliseconds::zero());
}

Expected<std::unique_ptr<AccountStore>, Error> AccountStore::open_when_free(
    const StoreSettings& settings, std::span<const ModuleMigrations> modules,
    std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto opened = try_open(settings, modules);
    if (opened)
      return std::move(*opened);
    const auto now = std::chrono::steady_clock::now();
    if (!opened.error().in_use || now >= deadline) {
      return unexpected(std::move(opened.error().error));
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kRetryInterval, deadline - now));
  }
}

Expected<std::unique_lock<std::mutex>, Error> AccountStore::enter() {
  if (transaction_thread_.load() == std::this_thread::get_id()) {
    return unexpected(
        Error::local("the store was called from inside its own transaction; use the "
                     "transaction's view of the store"));
  }
  return std::unique_lock(mutex_);
}

Expected<std::optional<std::string>, Error> AccountStore::get(std::string_view space,
                                                              std::string_view key) {
  auto lock = enter();
  if (!lock)
    return unexpected(std::move(lock.error()));
  return kv_get(connection_, cipher_, space, key);
}

Expected<Unit, Error> AccountStore::put(std::string_view space, std::string_view key,
                                        std::string_view value) {
  auto lock = enter();
  if (!lock)
    return unexpected(std::move(lock.error()));
  return kv_put(connection_, cipher_, space, key, value);
}

Expected<Unit, Error> AccountStore::remove(std::string_view space, std::string_view key) {
  auto lock = enter();
  if (!lock)
    return unexpected(std::move(lock.error()));
  return kv_remove(connection_, cipher_, space, key);
}

Expected<Unit, Error> AccountStore::release_cache() {
  auto lock = enter();
  if (!lock)
    return unexpected(std::move(lock.error()));
  connection_.release_cache();
  return Unit{};
}

Expected<Unit, Error> AccountStore::write_batch(std::span<const KvWrite> writes) {
  return transaction([&](StoreTransaction& tx) -> Expected<Unit, Error> {
    for (const auto& write : writes) {
      auto written = write.value ? tx.put(write.space, write.key, *write.value)
                                 : tx.remove(write.space, write.key);
      if (!written)
        return written;
    }
    return Unit{};
  });
}

Expected<Unit, Error> AccountStore::transaction(const TransactionWork& work) {
  auto lock = enter();
  if (!lock)
    return unexpected(std::move(lock.error()));
  auto transaction = SqliteTransaction::begin(connection_);
  if (!transaction)
    return unexpected(std::move(transaction.error()));
  struct MarkThread {
    std::atomic<std::thread::id>& holder;
    MarkThread(std::atomic<std::thread::id>& h) : holder(h) { holder = std::this_thread::get_id(); }
    ~MarkThread() { holder = std::thread::id(); }
  } mark{transaction_thread_};
  StoreTransaction view(connection_, cipher_);
  auto done = work(view);  // an exception rolls the transaction back as it leaves
  if (!done) {
    connection_.take_checkpoint_request();
    return done;
  }
  auto committed = transaction->commit();
  if (connection_.take_checkpoint_request() && committed)
    empty_wal(connection_);
  return committed;
}

}  // namespace halvorsine::sdk::store
