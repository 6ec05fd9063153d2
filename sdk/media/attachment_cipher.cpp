/*
 * Encrypts attachment bytes in place with OpenSSL while hashing the ciphertext, then writes key,
 * counter block and hash as JSON. A fresh object is already started, so encrypting can begin at
 * once; a restart resets cipher and hash together for another pass. Writing the record ends the
 * hash, so a restart has to come before more data.
 */
#include "sdk/media/attachment_cipher.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sodium.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace halvorsine::sdk::media {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kBlockSize = 16;
// The random upper half of the counter block; the lower half counts blocks from zero.
constexpr std::size_t kRandomIvPart = 8;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string unpadded_base64(std::span<const std::uint8_t> bytes, int variant) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  // The encoded length counts the terminating zero that libsodium writes, so the text is cut back
  // to the characters before it.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

}  // namespace

struct AttachmentCipher::State {
  std::array<std::uint8_t, kKeySize> key{};
  std::array<std::uint8_t, kBlockSize> iv{};
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> cipher{EVP_CIPHER_CTX_new()};
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> digest{EVP_MD_CTX_new()};

  // An ordinary clearing just before the memory is freed could be optimised away; sodium_memzero
  // is not.
  ~State() { sodium_memzero(key.data(), key.size()); }
};

AttachmentCipher::AttachmentCipher(std::unique_ptr<State> state) : state_(std::move(state)) {}
AttachmentCipher::AttachmentCipher(AttachmentCipher&&) noexcept = default;
AttachmentCipher& AttachmentCipher::operator=(AttachmentCipher&&) noexcept = default;
AttachmentCipher::~AttachmentCipher() = default;

Expected<AttachmentCipher, Error> AttachmentCipher::fresh() {
  auto state = std::make_unique<State>();
  if (!state->cipher || !state->digest)
    return unexpected(Error::local("out of memory for the attachment cipher"));
  // Only the first 8 bytes of the counter block are drawn. The other 8 keep the zeros they were
  // initialised with, which gives the block count room to grow without carrying into the random
  // half.
  if (RAND_bytes(state->key.data(), static_cast<int>(state->key.size())) != 1 ||
      RAND_bytes(state->iv.data(), static_cast<int>(kRandomIvPart)) != 1) {
    return unexpected(Error::local("no randomness for the attachment's key"));
  }
  AttachmentCipher cipher(std::move(state));
  auto started = cipher.restart();
  if (!started)
    return unexpected(std::move(started.error()));
  return cipher;
}

Expected<Unit, Error> AttachmentCipher::restart() {
  // Passing key and counter block again sets the counter back to its start; the new digest drops
  // what was hashed so far.
  if (EVP_EncryptInit_ex(state_->cipher.get(), EVP_aes_256_ctr(), nullptr, state_->key.data(),
                         state_->iv.data()) != 1 ||
      EVP_DigestInit_ex(state_->digest.get(), EVP_sha256(), nullptr) != 1) {
    return unexpected(Error::local("the attachment cipher could not start"));
  }
  return Unit{};
}

Expected<Unit, Error> AttachmentCipher::encrypt(std::span<std::uint8_t> data) {
  while (!data.empty()) {
    // OpenSSL takes the length as an int, so a span longer than 2147483647 bytes goes through in
    // several parts.
    const std::size_t part = std::min<std::size_t>(data.size(), std::numeric_limits<int>::max());
    int written = 0;
    // Counter mode gives out as many bytes as it takes in, so a part may end anywhere, even inside
    // a 16-byte block. The digest comes second because the buffer holds ciphertext only by then.
    if (EVP_EncryptUpdate(state_->cipher.get(), data.data(), &written, data.data(),
                          static_cast<int>(part)) != 1 ||
        static_cast<std::size_t>(written) != part ||
        EVP_DigestUpdate(state_->digest.get(), data.data(), part) != 1) {
      return unexpected(Error::local("the attachment could not be encrypted"));
    }
    data = data.subspan(part);
  }
  return Unit{};
}

Expected<std::string, Error> AttachmentCipher::finish_record() {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> hash{};
  unsigned int hash_size = 0;
  if (EVP_DigestFinal_ex(state_->digest.get(), hash.data(), &hash_size) != 1)
    return unexpected(Error::local("the attachment's hash could not be computed"));
  // The key uses the URL-safe alphabet, as a JSON Web Key requires; the counter block and the hash
  // use the ordinary one.
  const nlohmann::json record = {
      {"key",
       {{"kty", "oct"},
        {"key_ops", {"encrypt", "decrypt"}},
        {"alg", "A256CTR"},
        {"k", unpadded_base64(state_->key, sodium_base64_VARIANT_URLSAFE_NO_PADDING)},
        {"ext", true}}},
      {"iv", unpadded_base64(state_->iv, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)},
      {"hashes",
       {{"sha256", unpadded_base64(std::span(hash.data(), hash_size),
                                   sodium_base64_VARIANT_ORIGINAL_NO_PADDING)}}},
      {"v", "v2"}};
  return record.dump();
}

}  // namespace halvorsine::sdk::media
