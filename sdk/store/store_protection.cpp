/*
 * Sets how a store's values are sealed when it is opened, and tests that the given secret belongs
 * to it. `unlock_store` either writes the protection rows of a new store through `create_record`
 * or reads them back and tests the secret through `check_record`. Both paths end in a
 * `StoreCipher`, which is an unsealed one for a store without protection. Deriving a key from a
 * passphrase is costly, so a derived key is also handed to the key cache carried in `Opening` and
 * looked up there on later opens.
 */
#include "sdk/store/store_protection.hpp"

#include <sodium.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "sdk/store/store_key_cache.hpp"
#include "sdk/store/store_key_derivation.hpp"
#include "sdk/store/store_log.hpp"

namespace halvorsine::sdk::store {
namespace {

// A known text, sealed when the store is created and compared after opening. Changing it would
// make existing protected stores refuse their right secret.
constexpr std::string_view kCheckText = "halvorsine store key check";
// Where the check value sits, as its sealing context.
constexpr std::string_view kCheckTable = "store_meta";
constexpr std::string_view kCheckName = "key_check";

enum class Protection { none, key, passphrase };

// What an open is given: the secret, the store's name, and where derived keys are kept.
struct Opening {
  // The two references must outlive the `Opening`; `unlock_store` keeps it on the stack for a
  // single call. The cache may be null, and then keys are neither looked up nor kept.
  const std::optional<StoreSecret>& secret;
  const std::string& location;
  std::shared_ptr<StoreKeyCache> cache;
};

// These words are stored in the `protection` row and compared on later opens, so changing one
// makes existing stores of that kind count as damaged.
std::string_view name_of(Protection protection) {
  switch (protection) {
    case Protection::none:
      return "none";
    case Protection::key:
      return "key";
    case Protection::passphrase:
      return "passphrase";
  }
  return "none";
}

Protection protection_of(const std::optional<StoreSecret>& secret) {
  if (!secret)
    return Protection::none;
  return std::holds_alternative<StoreKey>(*secret) ? Protection::key : Protection::passphrase;
}

// The record's rows, as stored.
struct Record {
  std::string protection;
  std::string salt;
  std::int64_t operations = 0;
  std::int64_t memory = 0;
  std::string check;
};

// A row that is absent leaves its field at the default and an unknown name is ignored, so only
// database errors are reported here. The values are judged later: the kind in `check_record`, the
// salt and limits in `derivation_of`.
Expected<Record, Error> read_record(SqliteConnection& connection) {
  auto query = connection.prepare("SELECT name, value FROM store_meta");
  if (!query)
    return unexpected(std::move(query.error()));
  Record record;
  for (;;) {
    auto row = query->step();
    if (!row)
      return unexpected(std::move(row.error()));
    if (!*row)
      break;
    const auto name = query->column_text(0);
    if (name == "protection")
      record.protection = query->column_text(1);
    if (name == "kdf_salt")
      record.salt = query->column_blob(1);
    if (name == "kdf_operations")
      record.operations = query->column_int(1);
    if (name == "kdf_memory")
      record.memory = query->column_int(1);
    if (name == "key_check")
      record.check = query->column_blob(1);
  }
  return record;
}

// The protection kind is written through this overload too, so it is bound as a blob although
// `read_record` reads it with `column_text`; SQLite hands back the same bytes as text.
Expected<Unit, Error> write_row(SqliteConnection& connection, std::string_view name,
                                std::string_view blob) {
  auto insert = connection.prepare("INSERT INTO store_meta (name, value) VALUES (?1, ?2)");
  if (!insert)
    return unexpected(std::move(insert.error()));
  if (auto bound = insert->bind_text(1, name); !bound)
    return bound;
  if (auto bound = insert->bind_blob(2, blob); !bound)
    return bound;
  return insert->run();
}

Expected<Unit, Error> write_row(SqliteConnection& connection, std::string_view name,
                                std::int64_t value) {
  auto insert = connection.prepare("INSERT INTO store_meta (name, value) VALUES (?1, ?2)");
  if (!insert)
    return unexpected(std::move(insert.error()));
  if (auto bound = insert->bind_all(name, value); !bound)
    return bound;
  return insert->run();
}

// Stores the limits next to the salt so that later opens repeat the same derivation even if
// `kDefaultKdfLimits` changes.
Expected<Unit, Error> write_kdf_rows(SqliteConnection& connection, const KdfSalt& salt,
                                     KdfLimits limits) {
  const std::string_view salt_bytes(reinterpret_cast<const char*>(salt.data()), salt.size());
  if (auto written = write_row(connection, "kdf_salt", salt_bytes); !written)
    return written;
  if (auto written =
          write_row(connection, "kdf_operations", static_cast<std::int64_t>(limits.operations));
      !written) {
    return written;
  }
  return write_row(connection, "kdf_memory", static_cast<std::int64_t>(limits.memory_bytes));
}

Expected<StoreKey, Error> timed_derivation(const StorePassphrase& passphrase, const KdfSalt& salt,
                                           KdfLimits limits) {
  const auto start = std::chrono::steady_clock::now();
  auto key = derive_store_key(passphrase, salt, limits);
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // Logged for a failed derivation as well, because the result is checked only by the callers.
  store_log().debug("derived the store key from its passphrase in {} ms", spent.count());
  return key;
}

// Keeps a key just derived from `passphrase` in the key cache, if there is one.
void keep_derived_key(const Opening& opening, const StoreKey& key,
                      const StorePassphrase& passphrase) {
  if (!opening.cache)
    return;
  // The entry is made from the key and the passphrase together, which lets `key_from_cache_entry`
  // turn it down when a different passphrase is given.
  auto entry = store_key_cache_entry(key, passphrase);
  opening.cache->keep(opening.location, entry);
  // Must come after `keep`, which would otherwise be handed zeros.
  sodium_memzero(entry.data(), entry.size());
}

// The key the key cache holds for this store and passphrase, if any.
std::optional<StoreKey> cached_key(const Opening& opening, const StorePassphrase& passphrase) {
  if (!opening.cache)
    return std::nullopt;
  auto entry = opening.cache->find(opening.location);
  if (!entry)
    return std::nullopt;
  auto key = key_from_cache_entry(*entry, passphrase);
  // Wiped before the result is examined, so the entry is cleared whether or not it yielded a key.
  sodium_memzero(entry->data(), entry->size());
  if (!key)
    store_log().debug("the kept key of the store \"{}\" is not for its passphrase",
                      opening.location);
  return key;
}

// Writes the kind first, then the salt and limits for a passphrase, and the check value last. A
// failure part way returns the error at once and leaves undoing the earlier rows to the caller's
// transaction.
Expected<StoreCipher, Error> create_record(SqliteConnection& connection, const Opening& opening) {
  const auto& secret = opening.secret;
  const auto protection = protection_of(secret);
  if (auto written = write_row(connection, "protection", name_of(protection)); !written) {
    return unexpected(std::move(written.error()));
  }
  if (protection == Protection::none)
    return StoreCipher::unsealed();

  std::optional<StoreKey> key;
  if (protection == Protection::key) {
    key.emplace(std::get<StoreKey>(*secret));
  } else {
    const auto& passphrase = std::get<StorePassphrase>(*secret);
    // A new salt for each store makes the same passphrase give different keys in different stores.
    const auto salt = random_kdf_salt();
    auto derived = timed_derivation(passphrase, salt, kDefaultKdfLimits);
    if (!derived)
      return unexpected(std::move(derived.error()));
    key.emplace(std::move(*derived));
    // This happens before the record is complete. An entry left behind by a creation that then
    // fails is still tested against the check value before `open_with_passphrase` uses it.
    keep_derived_key(opening, *key, passphrase);
    if (auto written = write_kdf_rows(connection, salt, kDefaultKdfLimits); !written) {
      return unexpected(std::move(written.error()));
    }
  }
  // The check text is sealed with its table and row name as context, and `opening_cipher` has to
  // pass the same pair to open it.
  auto cipher = StoreCipher::with_key(*key);
  if (auto written =
          write_row(connection, "key_check", cipher.seal({kCheckTable, kCheckName}, kCheckText));
      !written) {
    return unexpected(std::move(written.error()));
  }
  return cipher;
}

// A wrong key, a wrong passphrase and a secret of the wrong kind share this message, so it does
// not tell which it was.
Error wrong_secret(const std::string& location) {
  return Error::local("the passphrase or key does not open the store \"" + location + "\"");
}

// The cipher of `key` if it opens the store's check value.
std::optional<StoreCipher> opening_cipher(const Record& record, const StoreKey& key) {
  // A key that cannot open the check value and one that opens it to some other text are treated
  // alike: both give nothing.
  auto cipher = StoreCipher::with_key(key);
  auto check = cipher.open({kCheckTable, kCheckName}, record.check);
  if (!check || *check != kCheckText)
    return std::nullopt;
  return cipher;
}

// The Argon2id settings the store was made with.
Expected<std::pair<KdfSalt, KdfLimits>, Error> derivation_of(const Record& record,
                                                             const std::string& location) {
  KdfSalt salt{};
  // The values come from the database, so they are checked before use. The salt must fill
  // `KdfSalt` exactly for the copy below, and the limits must be positive because they are cast to
  // unsigned: -1 operations would become 18446744073709551615.
  if (record.salt.size() != salt.size() || record.operations <= 0 || record.memory <= 0) {
    return unexpected(Error::local("the store \"" + location + "\" has a damaged key record"));
  }
  std::memcpy(salt.data(), record.salt.data(), salt.size());
  return std::pair{salt, KdfLimits{static_cast<std::uint64_t>(record.operations),
                                   static_cast<std::size_t>(record.memory)}};
}

// Opens a passphrase store: with the kept key when it opens the store, else with the key
// derived again (kept for the next open when it opens the store).
Expected<StoreCipher, Error> open_with_passphrase(const Record& record,
                                                  const StorePassphrase& passphrase,
                                                  const Opening& opening) {
  // Done before the cache is tried, so a damaged salt or limit fails the open even when a kept key
  // would have worked.
  auto derivation = derivation_of(record, opening.location);
  if (!derivation)
    return unexpected(std::move(derivation.error()));
  if (auto kept = cached_key(opening, passphrase)) {
    if (auto cipher = opening_cipher(record, *kept))
      return std::move(*cipher);
    store_log().debug("the kept key does not open the store \"{}\": deriving it again",
                      opening.location);
  }
  auto key = timed_derivation(passphrase, derivation->first, derivation->second);
  if (!key)
    return unexpected(std::move(key.error()));
  auto cipher = opening_cipher(record, *key);
  if (!cipher)
    return unexpected(wrong_secret(opening.location));
  // Reached only once the key has opened the store, so a mistyped passphrase does not replace the
  // entry in the cache.
  keep_derived_key(opening, *key, passphrase);
  return std::move(*cipher);
}

// Opens a raw-key store.
Expected<StoreCipher, Error> open_with_key(const Record& record, const StoreSecret& secret,
                                           const std::string& location) {
  // A passphrase given for a raw-key store is refused here without spending time on a derivation.
  const auto* key = std::get_if<StoreKey>(&secret);
  if (!key)
    return unexpected(wrong_secret(location));
  auto cipher = opening_cipher(record, *key);
  if (!cipher)
    return unexpected(wrong_secret(location));
  return std::move(*cipher);
}

// Goes by the stored kind first and the given secret second: a store without protection accepts no
// secret, and a protected one needs a secret of its own kind.
Expected<StoreCipher, Error> check_record(SqliteConnection& connection, const Opening& opening) {
  const auto& secret = opening.secret;
  const auto& location = opening.location;
  auto record = read_record(connection);
  if (!record)
    return unexpected(std::move(record.error()));
  if (record->protection == name_of(Protection::none)) {
    if (secret) {
      return unexpected(Error::local("the store \"" + location +
                                     "\" was created without a passphrase and cannot take one"));
    }
    return StoreCipher::unsealed();
  }
  // A missing `protection` row leaves the kind empty and ends here too.
  if (record->protection != name_of(Protection::key) &&
      record->protection != name_of(Protection::passphrase)) {
    return unexpected(Error::local("the store \"" + location + "\" has a damaged key record"));
  }
  if (!secret) {
    return unexpected(
        Error::local("the store \"" + location + "\" is protected: its passphrase is needed"));
  }
  if (record->protection == name_of(Protection::key))
    return open_with_key(*record, *secret, location);
  // Even the very key derived from the right passphrase is refused when it is given as a raw key.
  const auto* passphrase = std::get_if<StorePassphrase>(&*secret);
  if (!passphrase)
    return unexpected(wrong_secret(location));
  return open_with_passphrase(*record, *passphrase, opening);
}

}  // namespace

Expected<StoreCipher, Error> unlock_store(SqliteConnection& connection,
                                          const std::optional<StoreSecret>& secret, bool is_new,
                                          const std::string& location) {
  // `is_new` is taken from the caller as it is; whether the store already has a record is not
  // looked up here.
  const Opening opening{secret, location, store_key_cache()};
  auto cipher = is_new ? create_record(connection, opening) : check_record(connection, opening);
  // The warning is given for new and existing stores alike, but only when the open succeeded.
  if (cipher && !cipher->seals()) {
    store_log().warn(
        "the store \"{}\" has no passphrase: its contents are kept on disk unencrypted", location);
  }
  return cipher;
}

}  // namespace halvorsine::sdk::store
