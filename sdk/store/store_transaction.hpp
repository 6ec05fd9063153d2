#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

  // The cipher's row key of one identifier, remembered for the rest of the transaction: a sync
  // response names the same rooms and events in many rows.
  std::string row_key(std::string_view identifier);

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };

  SqliteConnection& connection_;
  const StoreCipher& cipher_;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> row_keys_;
};

}  // namespace halvorsine::sdk::store
