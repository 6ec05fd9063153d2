#pragma once

#include <optional>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/store_cipher.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::store {

// Sets up how a new store is protected, or checks the secret given for an existing one, and
// answers the cipher for its values. The store keeps its protection kind (none, raw key or
// passphrase), the Argon2id salt and limits for a passphrase, and a check value sealed under
// the key, so a wrong secret is told apart from a damaged value. Checking an existing store
// only reads. Runs inside the caller's transaction; the `store_meta` table must exist.
// A passphrase store tries the key the key cache keeps for it first (`store_key_cache`); one
// that is missing or does not open it is derived again and kept.
Expected<StoreCipher, Error> unlock_store(SqliteConnection& connection,
                                          const std::optional<StoreSecret>& secret, bool is_new,
                                          const std::string& location);

}  // namespace halvorsine::sdk::store
