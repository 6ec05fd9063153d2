#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/records/blob_source.hpp"
#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// A thumbnail whose bytes the core uploads together with the file.
struct AttachmentThumbnail {
  Blob data;
  std::string mimetype;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const AttachmentThumbnail&, const AttachmentThumbnail&) = default;
};

template <>
struct RecordShape<AttachmentThumbnail> {
  using R = AttachmentThumbnail;
  static constexpr std::string_view kName = "AttachmentThumbnail";
  static constexpr auto kMembers =
      std::make_tuple(required_member("data", &R::data, read_bytes_member),
                      required_member("mimetype", &R::mimetype),
                      required_member("width", &R::width), required_member("height", &R::height));
};

// Takes the referenced attachment out of the call (see blob_source.hpp).
ReadResult<AttachmentThumbnail> decode_attachment_thumbnail(JsonValue value);

}  // namespace halvorsine::records
