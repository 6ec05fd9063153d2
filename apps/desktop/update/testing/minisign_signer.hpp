/*
 * Produces the texts that the minisign reader parses, from a random key pair held for the signer's
 * lifetime. Key and signature lines share a layout: two algorithm bytes, eight of key id, then the
 * key or signature. signature_file signs the data or its digest first, because the second
 * signature covers the first one together with the trusted comment.
 */
#pragma once

// Test-only: a minisign key pair made with libsodium, and the public-key and signature files
// it writes, so tests can sign packages without the minisign tool.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorsine::desktop::testing {

inline std::string to_base64(const std::vector<std::uint8_t>& bytes) {
  // The length libsodium gives includes a terminating NUL: 3 bytes need 5 characters here, of
  // which 4 are kept.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

inline std::string to_base64(std::string_view text) {
  return to_base64(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Two signers have different keys and, but for a chance match of random bytes, different key ids,
// so one can play the stranger to the other.
class MinisignSigner {
 public:
  MinisignSigner() {
    // libsodium must be initialised before keys or random bytes are drawn.
    if (sodium_init() < 0)
      throw std::runtime_error("libsodium");
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The key line: base64 of "Ed", the key id and the public key.
  std::string key_line() const {
    std::vector<std::uint8_t> bytes = {'E', 'd'};
    bytes.insert(bytes.end(), key_id_.begin(), key_id_.end());
    bytes.insert(bytes.end(), public_key_.begin(), public_key_.end());
    return to_base64(bytes);
  }

  // The two-line form of a public-key file; the reader skips the comment's wording and takes the
  // second line.
  std::string public_key_file() const {
    return "untrusted comment: minisign public key\n" + key_line() + "\n";
  }

  // A signature file over `data`: prehashed ("ED", BLAKE2b-512) unless `prehashed` is false.
  std::string signature_file(std::string_view data, bool prehashed = true,
                             std::string trusted_comment = "timestamp:1 file:package") const {
    std::vector<std::uint8_t> message(data.begin(), data.end());
    if (prehashed) {
      // Makes room for the 64-byte digest. `data` still views the caller's bytes, so replacing the
      // copy in `message` does not disturb the hashing.
      message.assign(crypto_generichash_BYTES_MAX, 0);
      crypto_generichash(message.data(), message.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                         0);
    }
    const auto signature = sign(message);
    // The last letter's case tells the checker whether to hash the data first. With key id and
    // signature the line comes to 2 + 8 + 64 = 74 bytes.
    std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), signature.begin(), signature.end());
    // The raw signature comes first, then the comment without its "trusted comment: " prefix. With
    // the default comment that is 64 + 24 = 88 bytes.
    std::vector<std::uint8_t> global(signature.begin(), signature.end());
    global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
    return "untrusted comment: signature from minisign secret key\n" + to_base64(line) +
           "\ntrusted comment: " + trusted_comment + "\n" + to_base64(sign(global)) + "\n";
  }

 private:
  // Gives the signature alone, without the message. Its length is fixed, so no length is asked
  // for.
  std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& message) const {
    std::vector<std::uint8_t> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         secret_key_.data());
    return signature;
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace halvorsine::desktop::testing
