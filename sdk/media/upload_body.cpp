/*
 * Serves the bytes of an upload piece by piece, encrypting each piece if a cipher was given and
 * reporting progress. A rewind starts a new pass over the same bytes, with position, progress and
 * cipher reset together.
 */
#include "sdk/media/upload_body.hpp"

#include <algorithm>
#include <cstring>

namespace halvorsine::sdk::media {

UploadBody::UploadBody(std::span<const std::uint8_t> bytes, UploadWatch watch,
                       std::optional<AttachmentCipher> cipher)
    : bytes_(bytes), watch_(std::move(watch)), cipher_(std::move(cipher)) {}

void UploadBody::rewind() {
  position_ = 0;
  last_told_ = 0;
  if (watch_.progress && !bytes_.empty())
    watch_.progress(0, bytes_.size());
  cipher_failure_.reset();
  if (cipher_) {
    // Rewinding returns nothing, so a failed restart is kept here for a later read to report.
    if (auto restarted = cipher_->restart(); !restarted)
      cipher_failure_ = std::move(restarted.error());
  }
}

Expected<std::size_t, Error> UploadBody::read(std::span<std::uint8_t> buffer) {
  if (watch_.cancel && watch_.cancel->cancelled())
    return unexpected(Error::local("the upload was cancelled"));
  if (cipher_failure_)
    return unexpected(*cipher_failure_);
  const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
  if (count == 0)
    return std::size_t{0};
  // Encryption runs on the copy in the buffer, so the source bytes stay plain for another pass.
  std::memcpy(buffer.data(), bytes_.data() + position_, count);
  if (cipher_) {
    if (auto encrypted = cipher_->encrypt(buffer.first(count)); !encrypted)
      return unexpected(std::move(encrypted.error()));
  }
  position_ += count;
  tell_progress();
  return count;
}

void UploadBody::tell_progress() {
  if (!watch_.progress || bytes_.empty())
    return;
  // Reports come about once per percent: 1000 bytes give a step of 10, and fewer than 200 a step
  // of 1.
  const std::size_t step = std::max<std::size_t>(bytes_.size() / 100, 1);
  if (position_ - last_told_ >= step || position_ == bytes_.size()) {
    last_told_ = position_;
    watch_.progress(position_, bytes_.size());
  }
}

}  // namespace halvorsine::sdk::media
