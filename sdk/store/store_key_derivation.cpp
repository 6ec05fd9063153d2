/*
 * Makes salts and derives store keys from passphrases with libsodium's Argon2id, reporting failed
 * derivations as errors and a failed start while making a salt as an exception.
 */
#include "sdk/store/store_key_derivation.hpp"

#include <sodium.h>

namespace halvorsine::sdk::store {

// `crypto_pwhash` takes the salt without a length, so the array must have exactly the size it
// reads.
static_assert(kKdfSaltSize == crypto_pwhash_SALTBYTES);

KdfSalt random_kdf_salt() {
  // Repeated calls are fine: libsodium answers 1 when it is already started, and only a negative
  // result is a failure.
  if (sodium_init() < 0)
    throw std::runtime_error("libsodium could not start");
  KdfSalt salt;
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

Expected<StoreKey, Error> derive_store_key(const StorePassphrase& passphrase, const KdfSalt& salt,
                                           KdfLimits limits) {
  if (sodium_init() < 0)
    return unexpected(Error::local("libsodium could not start"));
  // Checked first so that a failure of `crypto_pwhash` below can be reported as a lack of memory.
  if (limits.operations < crypto_pwhash_OPSLIMIT_MIN ||
      limits.operations > crypto_pwhash_OPSLIMIT_MAX ||
      limits.memory_bytes < crypto_pwhash_MEMLIMIT_MIN ||
      limits.memory_bytes > crypto_pwhash_MEMLIMIT_MAX) {
    return unexpected(Error::local("the store's key derivation settings are damaged"));
  }
  StoreKey::Bytes bytes{};
  const auto& text = passphrase.text();
  if (crypto_pwhash(bytes.data(), bytes.size(), text.data(), text.size(), salt.data(),
                    limits.operations, limits.memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return unexpected(Error::local("not enough memory to derive the store key"));
  }
  StoreKey key(bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

}  // namespace halvorsine::sdk::store
