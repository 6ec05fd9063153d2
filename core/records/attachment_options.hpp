#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/records/attachment_thumbnail.hpp"
#include "core/records/json_value.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The description of a file whose bytes the core uploads and sends.
struct AttachmentOptions {
  std::string filename;
  // Decides between image, video, audio and file.
  std::string mimetype;
  std::optional<std::string> caption;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool spoiler = false;
  std::optional<std::string> spoiler_reason;
  // An audio file is sent as a voice message.
  bool voice = false;
  std::optional<std::uint64_t> duration_ms;
  // The amplitudes of a voice message, one per sample point.
  std::optional<std::vector<std::uint16_t>> waveform;
  // The event that the message replies to.
  std::optional<std::string> reply_to;
  std::optional<AttachmentThumbnail> thumbnail;
  bool is_animated = false;
  std::optional<std::string> caption_html;
  std::optional<MentionsInput> mentions;

  friend bool operator==(const AttachmentOptions&, const AttachmentOptions&) = default;
};

template <>
struct RecordShape<AttachmentOptions> {
  using R = AttachmentOptions;
  static constexpr std::string_view kName = "AttachmentOptions";
  static constexpr auto kMembers = std::make_tuple(
      defaulted_member("filename", &R::filename), defaulted_member("mimetype", &R::mimetype),
      defaulted_member("caption", &R::caption), defaulted_member("width", &R::width),
      defaulted_member("height", &R::height), defaulted_member("spoiler", &R::spoiler),
      defaulted_member("spoilerReason", &R::spoiler_reason), defaulted_member("voice", &R::voice),
      defaulted_member("durationMs", &R::duration_ms), defaulted_member("waveform", &R::waveform),
      defaulted_member("replyTo", &R::reply_to), defaulted_member("thumbnail", &R::thumbnail),
      defaulted_member("isAnimated", &R::is_animated),
      defaulted_member("captionHtml", &R::caption_html),
      defaulted_member("mentions", &R::mentions));
};

// Takes the thumbnail's referenced attachment out of the call (see blob_source.hpp).
ReadResult<AttachmentOptions> decode_attachment_options(JsonValue value);

}  // namespace halvorsine::records
