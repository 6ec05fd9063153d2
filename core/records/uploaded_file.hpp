#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/uploaded_thumbnail.hpp"

namespace halvorsine::records {

// A file that the interface has already uploaded, to be sent as a message. It holds the
// same descriptive members as `AttachmentOptions`, in another order.
struct UploadedFile {
  // Where the file lies: its content URI or the encrypted file's details.
  SharedJson source;
  std::uint64_t size = 0;
  std::string filename;
  // Decides between image, video, audio and file.
  std::string mimetype;
  std::optional<std::string> caption;
  std::optional<std::string> caption_html;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> duration_ms;
  bool spoiler = false;
  std::optional<std::string> spoiler_reason;
  bool voice = false;
  std::optional<std::vector<std::uint16_t>> waveform;
  bool is_animated = false;
  std::optional<UploadedThumbnail> thumbnail;
  std::optional<MentionsInput> mentions;
  std::optional<std::string> reply_to;

  friend bool operator==(const UploadedFile&, const UploadedFile&) = default;
};

template <>
struct RecordShape<UploadedFile> {
  using R = UploadedFile;
  static constexpr std::string_view kName = "UploadedFile";
  static constexpr auto kMembers = std::make_tuple(
      required_member("source", &R::source), required_member("size", &R::size),
      required_member("filename", &R::filename), required_member("mimetype", &R::mimetype),
      defaulted_member("caption", &R::caption), defaulted_member("captionHtml", &R::caption_html),
      defaulted_member("width", &R::width), defaulted_member("height", &R::height),
      defaulted_member("durationMs", &R::duration_ms), defaulted_member("spoiler", &R::spoiler),
      defaulted_member("spoilerReason", &R::spoiler_reason), defaulted_member("voice", &R::voice),
      defaulted_member("waveform", &R::waveform), defaulted_member("isAnimated", &R::is_animated),
      defaulted_member("thumbnail", &R::thumbnail), defaulted_member("mentions", &R::mentions),
      defaulted_member("replyTo", &R::reply_to));
};

ReadResult<UploadedFile> decode_uploaded_file(JsonValue value);

}  // namespace halvorsine::records
