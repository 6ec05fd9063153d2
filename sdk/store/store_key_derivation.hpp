#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::store {

// The work factors of Argon2id. They are recorded in each store next to its salt, so a store
// keeps opening with the limits it was made with if the defaults change.
struct KdfLimits {
  std::uint64_t operations = 0;
  std::size_t memory_bytes = 0;
};

// Chosen for a desktop start-up: a fraction of a second per account on a current machine, and
// a memory cost that several accounts opening at once can afford.
inline constexpr KdfLimits kDefaultKdfLimits{3, std::size_t{64} << 20};

inline constexpr std::size_t kKdfSaltSize = 16;
using KdfSalt = std::array<std::uint8_t, kKdfSaltSize>;

KdfSalt random_kdf_salt();

// Derives the store key from a passphrase text with Argon2id. Fails only when the machine
// cannot give the memory, or the limits are out of range (a damaged store record).
Expected<StoreKey, Error> derive_store_key(const StorePassphrase& passphrase, const KdfSalt& salt,
                                           KdfLimits limits);

}  // namespace halvorsine::sdk::store
