#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/sqlite_connection.hpp"
#include "sdk/store/store_cipher.hpp"

namespace halvorsine::sdk::store {

// The view of the store inside one write transaction (`AccountStore::transaction`). Modules
// with their own tables use `connection()` (bound parameters only) and seal their values with
// `cipher()`, their table and the row's key as the context.
class StoreTransaction {
 public:
  StoreTransaction(SqliteConnection& connection, const StoreCipher& cipher)
      : connection_(connection), cipher_(cipher) {}

  Expected<std::optional<std::string>, Error> get(std::string_view space, std::string_view key);
  Expected<Unit, Error> put(std::string_view space, std::string_view key, std::string_view value);
  Expected<Unit, Error> remove(std::string_view space, std::string_view key);

  SqliteConnection& connection() { return connection_; }
  const StoreCipher& cipher() const { return cipher_; }

 private:
  SqliteConnection& connection_;
  const StoreCipher& cipher_;
};

}  // namespace halvorsine::sdk::store
