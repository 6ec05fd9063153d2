#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::store {

// Seals the values of the store with XChaCha20-Poly1305 under the store key: a fresh random
// nonce per value, and the value's place (table, then its key parts) as associated data, so a
// sealed value moved to another row or table no longer opens. A store without a key keeps
// values as they are.
//
// Sealed form: one format byte, the 24-byte nonce, the ciphertext with its 16-byte tag.
class StoreCipher {
 public:
  using Context = std::initializer_list<std::string_view>;

  static StoreCipher unsealed() { return StoreCipher(std::nullopt); }
  static StoreCipher with_key(const StoreKey& key) { return StoreCipher(key); }

  bool seals() const { return key_.has_value(); }

  std::string seal(Context context, std::string_view plaintext) const;

  // Fails when the value was not sealed under this key and context, or was changed.
  Expected<std::string, Error> open(Context context, std::string_view stored) const;

 private:
  explicit StoreCipher(std::optional<StoreKey> key);

  std::optional<StoreKey> key_;
};

}  // namespace halvorsine::sdk::store
