/*
 * Turns a derived store key into a text entry and back, and holds the cache that the process uses
 * for such entries. An entry is the key and a tag, both in base64, joined by a separator; the tag
 * is a hash of the passphrase keyed with the store key. Reading an entry computes the tag again
 * from the decoded key and the given passphrase, and hands out the key only when both tags agree.
 * The current cache is one shared pointer behind a mutex, separate from the entry functions.
 */
#include "sdk/store/store_key_cache.hpp"

#include <sodium.h>

#include <array>
#include <mutex>

namespace halvorsine::sdk::store {
namespace {

constexpr int kEntryBase64Variant = sodium_base64_VARIANT_ORIGINAL;
// The dot is not in the base64 alphabet used here, so it cannot occur inside either encoded half.
constexpr char kEntrySeparator = '.';
using Tag = std::array<std::uint8_t, crypto_generichash_BYTES>;

// A keyed hash of the passphrase under the derived key: whoever holds the entry learns
// nothing new about the passphrase, and another passphrase gives another tag.
Tag tag_of(const StoreKey& key, const StorePassphrase& passphrase) {
  Tag tag{};
  const auto& text = passphrase.text();
  crypto_generichash(tag.data(), tag.size(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), key.bytes().data(), key.bytes().size());
  return tag;
}

// The encoded length from libsodium counts the terminating NUL: 32 bytes need 45 characters, and
// the text returned has 44.
std::string base64_of(const std::uint8_t* bytes, std::size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, kEntryBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, kEntryBase64Variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// Decodes exactly `size` bytes from the whole of `text` into `out`.
bool decode_exactly(std::string_view text, std::uint8_t* out, std::size_t size) {
  std::size_t decoded = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stops at a character that is not
  // base64. Comparing the end with the end of the text refuses such trailing characters, and
  // comparing the decoded count refuses input that is too short. Input too long for `out` fails in
  // the call itself.
  return sodium_base642bin(out, size, text.data(), text.size(), nullptr, &decoded, &end,
                           kEntryBase64Variant) == 0 &&
         decoded == size && end == text.data() + text.size();
}

struct CurrentCache {
  std::mutex mutex;
  std::shared_ptr<StoreKeyCache> cache;
};

// The static is built on first use, which C++ makes thread-safe, so it is ready even for a caller
// that runs during static initialisation.
CurrentCache& current_cache() {
  static CurrentCache current;
  return current;
}

}  // namespace

void set_store_key_cache(std::shared_ptr<StoreKeyCache> cache) {
  std::lock_guard lock(current_cache().mutex);
  current_cache().cache = std::move(cache);
}

// The caller gets its own share of the cache, so replacing the cache meanwhile does not destroy
// the one in use. The mutex covers only the pointer, not the calls made on the cache afterwards.
std::shared_ptr<StoreKeyCache> store_key_cache() {
  std::lock_guard lock(current_cache().mutex);
  return current_cache().cache;
}

std::string store_key_cache_entry(const StoreKey& key, const StorePassphrase& passphrase) {
  auto tag = tag_of(key, passphrase);
  std::string entry = base64_of(key.bytes().data(), key.bytes().size());
  entry += kEntrySeparator;
  entry += base64_of(tag.data(), tag.size());
  return entry;
}

// A malformed entry and one made for another passphrase both give nullopt, so a caller cannot tell
// them apart and can simply derive the key.
std::optional<StoreKey> key_from_cache_entry(const std::string& entry,
                                             const StorePassphrase& passphrase) {
  if (sodium_init() < 0)
    return std::nullopt;
  // Splits at the first separator. A second one would fall into the tag half, where decoding
  // refuses it.
  const auto separator = entry.find(kEntrySeparator);
  if (separator == std::string::npos)
    return std::nullopt;
  const std::string_view text(entry);
  StoreKey::Bytes bytes{};
  Tag tag{};
  std::optional<StoreKey> key;
  if (decode_exactly(text.substr(0, separator), bytes.data(), bytes.size()) &&
      decode_exactly(text.substr(separator + 1), tag.data(), tag.size())) {
    StoreKey candidate(bytes);
    const auto expected = tag_of(candidate, passphrase);
    // Compares in constant time, so the duration does not tell how many leading bytes of the tag
    // matched.
    if (sodium_memcmp(expected.data(), tag.data(), tag.size()) == 0)
      key.emplace(candidate);
  }
  // Reached whether or not the entry was accepted, so the decoded key bytes do not stay on the
  // stack; the early returns above come before any decoding.
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

}  // namespace halvorsine::sdk::store
