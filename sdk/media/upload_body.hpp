#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "sdk/http/body_source.hpp"
#include "sdk/media/attachment_cipher.hpp"
#include "sdk/media/upload_cancel.hpp"

namespace halvorsine::sdk::media {

// What the caller of an upload sees of it while it runs, and how it stops it.
struct UploadWatch {
  // Told how many bytes of how many have gone out: 0 when the body starts, then now and then
  // while it is written (about every hundredth of it); never with a total of 0.
  std::function<void(std::uint64_t current, std::uint64_t total)> progress;
  // Stops the upload when cancelled (from any thread): the body stops half written and the
  // server keeps nothing of it.
  std::shared_ptr<UploadCancel> cancel;
};

// The body of an upload over bytes that the caller keeps alive until the request is done: the
// bytes as they are, or encrypted part by part when a cipher is given. Only one part is copied
// at a time.
class UploadBody : public http::BodySource {
 public:
  UploadBody(std::span<const std::uint8_t> bytes, UploadWatch watch,
             std::optional<AttachmentCipher> cipher = std::nullopt);

  std::uint64_t size() const override { return bytes_.size(); }
  void rewind() override;
  Expected<std::size_t, Error> read(std::span<std::uint8_t> buffer) override;

  // The cipher, to write the record once the last part went out; none for a plain body.
  AttachmentCipher* cipher() { return cipher_ ? &*cipher_ : nullptr; }

 private:
  void tell_progress();

  std::span<const std::uint8_t> bytes_;
  UploadWatch watch_;
  std::optional<AttachmentCipher> cipher_;
  std::size_t position_ = 0;
  std::size_t last_told_ = 0;
  std::optional<Error> cipher_failure_;
};

}  // namespace halvorsine::sdk::media
