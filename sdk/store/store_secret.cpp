/*
 * Sorts an account's passphrase text into a raw key or a passphrase, and wipes and masks both
 * kinds of secret. `store_secret_from_passphrase` tries `raw_key_from` first; text that it turns
 * down is kept unchanged as a passphrase.
 */
#include "sdk/store/store_secret.hpp"

#include <sodium.h>

#include <vector>

namespace halvorsine::sdk::store {
namespace {

constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

std::string encode_base64(const std::uint8_t* bytes, std::size_t size) {
  // The length includes the terminating NUL: 32 bytes take 44 characters, so the buffer starts at
  // 45 and is cut back to 44.
  std::string text(sodium_base64_ENCODED_LEN(size, kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64Variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// The 32 bytes that `text` spells canonically, if it does.
std::optional<StoreKey> raw_key_from(const std::string& text) {
  StoreKey::Bytes bytes{};
  std::size_t decoded = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), /*ignore=*/nullptr,
                        &decoded, &end, kBase64Variant) != 0) {
    // A failed decode may already have written part of the key into the buffer.
    sodium_memzero(bytes.data(), bytes.size());
    return std::nullopt;
  }
  std::optional<StoreKey> key;
  if (end == text.data() + text.size() && decoded == bytes.size()) {
    // Encoding the bytes again and comparing leaves each key exactly one accepted spelling.
    std::string again = encode_base64(bytes.data(), bytes.size());
    if (again == text)
      key.emplace(bytes);
    sodium_memzero(again.data(), again.size());
  }
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

}  // namespace

StoreKey::~StoreKey() {
  sodium_memzero(bytes_.data(), bytes_.size());
}

StorePassphrase::~StorePassphrase() {
  sodium_memzero(text_.data(), text_.size());
}

std::optional<StoreSecret> store_secret_from_passphrase(
    const std::optional<std::string>& passphrase) {
  if (!passphrase)
    return std::nullopt;
  if (auto key = raw_key_from(*passphrase))
    return StoreSecret(std::move(*key));
  return StoreSecret(StorePassphrase(*passphrase));
}

std::ostream& operator<<(std::ostream& out, const StoreKey&) {
  return out << "StoreKey(***)";
}

std::ostream& operator<<(std::ostream& out, const StorePassphrase&) {
  return out << "StorePassphrase(***)";
}

}  // namespace halvorsine::sdk::store
