/*
 * Seals values with XChaCha20-Poly1305 and turns identifiers into fixed-size BLAKE2b hashes that
 * serve as row keys. A sealed value is a format byte, a nonce, then the ciphertext with its tag.
 * The context is authenticated but not stored, so `open` needs the same context that `seal` was
 * given. The field versions pack several strings into one plaintext and go through the same two
 * methods. A cipher without a key stores values as they are and hashes identifiers without a key.
 */
#include "sdk/store/store_cipher.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace halvorsine::sdk::store {
namespace {

constexpr unsigned char kFormat = 1;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// 1 + 24 = 25 bytes. With the 16-byte tag, a sealed value is 41 bytes longer than its plaintext.
constexpr std::size_t kHeaderSize = 1 + kNonceSize;

static_assert(StoreKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// The row-key key is the store key's first subkey under this context.
constexpr char kRowKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "rowkeys1";
// Stored rows are found by hashes that depend on this number and the context above; changing
// either would leave existing rows unreachable.
constexpr std::uint64_t kRowKeySubkey = 1;

static_assert(StoreKey::kSize == crypto_kdf_KEYBYTES);
static_assert(StoreCipher::kRowKeySize >= crypto_generichash_BYTES_MIN);

// Views raw bytes as libsodium's hash state. The storage must be aligned to 64 bytes, and the
// assertion stops the build if the library's type outgrows the numbers used here.
crypto_generichash_state* hash_state(unsigned char* storage) {
  static_assert(sizeof(crypto_generichash_state) <= 384 && alignof(crypto_generichash_state) <= 64);
  return reinterpret_cast<crypto_generichash_state*>(storage);
}

// Four bytes, lowest first: 300 becomes 2C 01 00 00. `open_fields` reads them back in the same
// order.
void append_length(std::string& out, std::size_t size) {
  const auto length = static_cast<std::uint32_t>(size);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(length >> shift));
}

// Each part with its length in front, so that no two different lists read the same.
std::string length_prefixed(StoreCipher::Context parts, std::string prefix = {}) {
  // The parts "ab", "c" and "a", "bc" join to the same text but differ in their lengths. After a
  // one-byte prefix, "ab" and "c" need 1 + 6 + 5 = 12 bytes, reserved at once.
  std::size_t size = prefix.size();
  for (const auto part : parts)
    size += 4 + part.size();
  prefix.reserve(size);
  for (const auto part : parts) {
    append_length(prefix, part.size());
    prefix.append(part);
  }
  return prefix;
}

// The format byte comes first, so the tag covers the format as well as the context.
std::string associated_data(StoreCipher::Context context) {
  return length_prefixed(context, std::string(1, static_cast<char>(kFormat)));
}

// A fresh random nonce. They are drawn from the system's random source 64 at a time: one call
// per sealed value was a noticeable part of storing a sync response. Each is handed out once and
// wiped from the batch.
void fresh_nonce(unsigned char* nonce) {
  constexpr std::size_t kBatch = 64;
  thread_local std::array<unsigned char, kBatch * kNonceSize> batch;
  // Starts as if the batch were used up, so a thread's first call fills it. Both variables are per
  // thread, which keeps two threads from handing out the same nonce without a lock.
  thread_local std::size_t used = kBatch;
  if (used == kBatch) {
    randombytes_buf(batch.data(), batch.size());
    used = 0;
  }
  unsigned char* next = batch.data() + used * kNonceSize;
  std::memcpy(nonce, next, kNonceSize);
  sodium_memzero(next, kNonceSize);
  ++used;
}

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

StoreCipher::StoreCipher(std::optional<StoreKey> key) : key_(std::move(key)) {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0)
    throw std::runtime_error("libsodium could not start");
  if (!key_) {
    // The same output size as with a key, so row keys have one length either way.
    crypto_generichash_init(hash_state(row_key_start_), nullptr, 0, kRowKeySize);
    return;
  }
  StoreKey::Bytes row_key_key{};
  // Row keys are hashed under a derived key, so the store key is not itself used for hashing. The
  // keyed state is prepared once here and copied by each `row_key` call; the derived key is then
  // wiped.
  crypto_kdf_derive_from_key(row_key_key.data(), row_key_key.size(), kRowKeySubkey, kRowKeyContext,
                             key_->bytes().data());
  crypto_generichash_init(hash_state(row_key_start_), row_key_key.data(), row_key_key.size(),
                          kRowKeySize);
  sodium_memzero(row_key_key.data(), row_key_key.size());
}

StoreCipher::StoreCipher(const StoreCipher& other) = default;
StoreCipher& StoreCipher::operator=(const StoreCipher& other) = default;
StoreCipher::StoreCipher(StoreCipher&& other) noexcept = default;
StoreCipher& StoreCipher::operator=(StoreCipher&& other) noexcept = default;

// The prepared hash state has absorbed the derived key, so it is wiped like a key.
StoreCipher::~StoreCipher() {
  sodium_memzero(row_key_start_, sizeof row_key_start_);
}

std::string StoreCipher::row_key(Context identifier) const {
  alignas(64) unsigned char storage[sizeof row_key_start_];
  // Hashing changes the state, so the work is done on a copy and the prepared one stays fit for
  // the next call.
  std::memcpy(storage, row_key_start_, sizeof storage);
  auto* state = hash_state(storage);
  unsigned char length[4];
  // Each part is preceded by its length in the same byte order as `append_length`, but fed
  // straight to the hash, with no joined string built.
  for (const auto part : identifier) {
    const auto size = static_cast<std::uint32_t>(part.size());
    for (int i = 0; i < 4; ++i)
      length[i] = static_cast<unsigned char>(size >> (8 * i));
    crypto_generichash_update(state, length, sizeof length);
    crypto_generichash_update(state, bytes(part), part.size());
  }
  std::string key(kRowKeySize, '\0');
  crypto_generichash_final(state, reinterpret_cast<unsigned char*>(key.data()), key.size());
  sodium_memzero(storage, sizeof storage);
  return key;
}

// The fields share one nonce and one tag, so they can only be opened together.
std::string StoreCipher::seal_fields(Context context, Context fields) const {
  return seal(context, length_prefixed(fields));
}

// The caller must ask for exactly the number of fields that were sealed. For "ab" and "c" the
// plaintext has 11 bytes: the first field takes 4 + 2, the second 4 + 1, and nothing is left.
Expected<std::vector<std::string>, Error> StoreCipher::open_fields(Context context,
                                                                   std::string_view stored,
                                                                   std::size_t count) const {
  auto opened = open(context, stored);
  if (!opened)
    return unexpected(std::move(opened.error()));
  std::vector<std::string> fields;
  fields.reserve(count);
  std::string_view rest(*opened);
  while (fields.size() < count && rest.size() >= 4) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
      size |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
    rest.remove_prefix(4);
    // A length that runs past the end stops the loop with too few fields, which the check below
    // turns into an error.
    if (size > rest.size())
      break;
    fields.emplace_back(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  // Refuses both missing fields and leftover bytes. Without a key nothing is authenticated, and
  // this is the only check on what was stored.
  if (fields.size() != count || !rest.empty())
    return unexpected(Error::local("a sealed row of the store has an unexpected shape"));
  return fields;
}

std::string StoreCipher::seal(Context context, std::string_view plaintext) const {
  if (!key_)
    return std::string(plaintext);
  const auto ad = associated_data(context);
  // Sized for the whole result, so that the nonce and ciphertext are written in place: 10 bytes of
  // plaintext make 25 + 10 + 16 = 51.
  std::string sealed(kHeaderSize + plaintext.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  out[0] = kFormat;
  unsigned char* nonce = out + 1;
  fresh_nonce(nonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderSize, &written, bytes(plaintext),
                                             plaintext.size(), bytes(ad), ad.size(), nullptr, nonce,
                                             key_->bytes().data());
  sealed.resize(kHeaderSize + written);
  return sealed;
}

Expected<std::string, Error> StoreCipher::open(Context context, std::string_view stored) const {
  if (!key_)
    return std::string(stored);
  const auto damaged = [] {
    return unexpected(
        Error::local("a sealed value in the store could not be opened: it is damaged or was "
                     "sealed under another key or for another place"));
  };
  // The shortest sealed value, that of an empty plaintext, has 41 bytes. Anything shorter must
  // stop here, or the unsigned subtraction below would wrap around to a huge size.
  if (stored.size() < kHeaderSize + kTagSize || bytes(stored)[0] != kFormat)
    return damaged();
  const auto ad = associated_data(context);
  std::string plaintext(stored.size() - kHeaderSize - kTagSize, '\0');
  unsigned long long written = 0;
  // The nonce is read from just behind the format byte, and the tag is part of the ciphertext
  // length passed in. A wrong key, another context and altered bytes all fail the same tag check,
  // hence the single message for them.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()),
                                                 &written, nullptr, bytes(stored) + kHeaderSize,
                                                 stored.size() - kHeaderSize, bytes(ad), ad.size(),
                                                 bytes(stored) + 1, key_->bytes().data()) != 0) {
    return damaged();
  }
  plaintext.resize(written);
  return plaintext;
}

}  // namespace halvorsine::sdk::store
