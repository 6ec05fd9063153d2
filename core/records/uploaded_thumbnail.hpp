/*
 * Pairs a plain thumbnail record with a RecordShape specialization that ties each JSON member name
 * to the field it fills. The decoder and the shape must agree with the struct on names and types.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// A thumbnail that the interface has already uploaded.
struct UploadedThumbnail {
  // Where the thumbnail lies, in the same form as `UploadedFile::source`.
  SharedJson source;
  std::string mimetype;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t size = 0;

  // Compares field by field, so two sources are equal when SharedJson's own comparison says so.
  friend bool operator==(const UploadedThumbnail&, const UploadedThumbnail&) = default;
};

template <>
struct RecordShape<UploadedThumbnail> {
  using R = UploadedThumbnail;
  static constexpr std::string_view kName = "UploadedThumbnail";
  // A field added to the struct is not picked up by itself: it needs its own entry here.
  static constexpr auto kMembers = std::make_tuple(
      required_member("source", &R::source), required_member("mimetype", &R::mimetype),
      required_member("width", &R::width), required_member("height", &R::height),
      required_member("size", &R::size));
};

ReadResult<UploadedThumbnail> decode_uploaded_thumbnail(JsonValue value);

}  // namespace halvorsine::records
