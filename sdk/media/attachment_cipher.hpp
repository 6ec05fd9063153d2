#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::media {

// Encrypts an attachment as Matrix encrypted attachments are encrypted (AES-256 in counter mode
// under a fresh random key, a 128-bit counter block whose upper half is random and whose lower
// half starts at zero, SHA-256 over the ciphertext), part by part, so that a file is never held
// twice. The key lives only in this object and in the record it writes.
class AttachmentCipher {
 public:
  // A fresh key and counter block; fails only when the system has no randomness to give.
  static Expected<AttachmentCipher, Error> fresh();

  AttachmentCipher(AttachmentCipher&&) noexcept;
  AttachmentCipher& operator=(AttachmentCipher&&) noexcept;
  ~AttachmentCipher();

  // Starts over from the first byte with the same key and counter block: the same plaintext
  // gives the same ciphertext again.
  Expected<Unit, Error> restart();
  // Encrypts `data` in place and adds the ciphertext to the hash.
  Expected<Unit, Error> encrypt(std::span<std::uint8_t> data);
  // The encrypted-file record (`key`, `iv`, `hashes`, `v`; no `url`) as JSON text, for the
  // ciphertext encrypted since the last start. Call once, after the last part.
  Expected<std::string, Error> finish_record();

 private:
  struct State;
  explicit AttachmentCipher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace halvorsine::sdk::media
