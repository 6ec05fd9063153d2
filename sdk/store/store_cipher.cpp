#include "sdk/store/store_cipher.hpp"

#include <sodium.h>

#include <stdexcept>

namespace halvorsine::sdk::store {
namespace {

constexpr unsigned char kFormat = 1;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHeaderSize = 1 + kNonceSize;

static_assert(StoreKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// Each part with its length in front, so that no two different contexts read the same.
std::string associated_data(StoreCipher::Context context) {
  std::string data(1, static_cast<char>(kFormat));
  for (const auto part : context) {
    const auto size = static_cast<std::uint32_t>(part.size());
    for (int shift = 0; shift < 32; shift += 8)
      data.push_back(static_cast<char>(size >> shift));
    data.append(part);
  }
  return data;
}

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

StoreCipher::StoreCipher(std::optional<StoreKey> key) : key_(std::move(key)) {
  if (sodium_init() < 0)
    throw std::runtime_error("libsodium could not start");
}

std::string StoreCipher::seal(Context context, std::string_view plaintext) const {
  if (!key_)
    return std::string(plaintext);
  const auto ad = associated_data(context);
  std::string sealed(kHeaderSize + plaintext.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  out[0] = kFormat;
  unsigned char* nonce = out + 1;
  randombytes_buf(nonce, kNonceSize);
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
  if (stored.size() < kHeaderSize + kTagSize || bytes(stored)[0] != kFormat)
    return damaged();
  const auto ad = associated_data(context);
  std::string plaintext(stored.size() - kHeaderSize - kTagSize, '\0');
  unsigned long long written = 0;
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
