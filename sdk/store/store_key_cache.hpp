#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::store {

// Keeps the key derived from a store's passphrase between opens, so that an open does not pay
// for Argon2id again. The place must be as protected as the passphrase itself (the system's
// credential store, next to it): whoever reads the entry can open the store. Entries are
// secrets: an implementation never logs them nor puts them in an error text.
class StoreKeyCache {
 public:
  virtual ~StoreKeyCache() = default;
  // The entry kept for the store at `location`, if any. A failure to read counts as none.
  virtual std::optional<std::string> find(const std::string& location) = 0;
  // Keeps `entry` for the store at `location`, replacing an older one. A failure to keep it
  // only costs the next open a derivation.
  virtual void keep(const std::string& location, const std::string& entry) = 0;
  virtual void forget(const std::string& location) = 0;
};

// The cache every open of a passphrase store uses: none unless set (then every such open
// derives its key). Set once at start-up (the shell's is the credential store), or by a test.
void set_store_key_cache(std::shared_ptr<StoreKeyCache> cache);
std::shared_ptr<StoreKeyCache> store_key_cache();

// The entry for a key derived from `passphrase`: the key together with a tag that binds it to
// that passphrase, so that a kept key never opens the store for another passphrase.
std::string store_key_cache_entry(const StoreKey& key, const StorePassphrase& passphrase);

// The key an entry holds, if the entry is well formed and was made for `passphrase`.
std::optional<StoreKey> key_from_cache_entry(const std::string& entry,
                                             const StorePassphrase& passphrase);

}  // namespace halvorsine::sdk::store
