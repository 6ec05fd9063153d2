#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
//
// Identifiers that find rows (room, event and user ids, event types, state keys, transaction
// ids) are never kept in clear: a row is found by the identifier's `row_key`, a keyed hash
// under a key derived from the store key, and the identifier itself, where it must be read
// back, travels inside the row's sealed value (`seal_fields`). A store without a key hashes
// without one: its values are in clear anyway, and one layout serves both.
class StoreCipher {
 public:
  using Context = std::initializer_list<std::string_view>;

  static StoreCipher unsealed() { return StoreCipher(std::nullopt); }
  static StoreCipher with_key(const StoreKey& key) { return StoreCipher(key); }

  StoreCipher(const StoreCipher& other);
  StoreCipher& operator=(const StoreCipher& other);
  StoreCipher(StoreCipher&& other) noexcept;
  StoreCipher& operator=(StoreCipher&& other) noexcept;
  ~StoreCipher();

  bool seals() const { return key_.has_value(); }

  std::string seal(Context context, std::string_view plaintext) const;

  // Fails when the value was not sealed under this key and context, or was changed.
  Expected<std::string, Error> open(Context context, std::string_view stored) const;

  // The 16-byte keyed BLAKE2b hash of an identifier (or of several parts together, each with
  // its length in front): equal identifiers give equal keys in one store, and nothing of the
  // identifier can be read from the key without the store key.
  static constexpr std::size_t kRowKeySize = 16;
  std::string row_key(Context identifier) const;

  // Seals several texts as one value (each with its length in front), and reads them back.
  // Opening fails like `open`, and also when the value does not hold exactly `count` texts.
  std::string seal_fields(Context context, Context fields) const;
  Expected<std::vector<std::string>, Error> open_fields(Context context, std::string_view stored,
                                                        std::size_t count) const;

 private:
  explicit StoreCipher(std::optional<StoreKey> key);

  std::optional<StoreKey> key_;
  // The BLAKE2b state after taking the row-key key, copied for each row key.
  alignas(64) unsigned char row_key_start_[384]{};
};

}  // namespace halvorsine::sdk::store
