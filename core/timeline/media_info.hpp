#pragma once

#include <optional>

#include "core/records/entry_content.hpp"
#include "core/records/json_value.hpp"

namespace halvorsine::timeline {

// The unstable keys read beside the stable ones: the spoiler flag and reason of the spoiler
// proposal, and the blurhash key clients used before blurhash was standardised.
inline constexpr const char* kUnstableSpoilerKey = "town.robin.msc4193.spoiler";
inline constexpr const char* kUnstableSpoilerReasonKey = "town.robin.msc4193.spoiler.reason";
inline constexpr const char* kUnstableBlurhashKey = "xyz.amorgan.blurhash";

// The media of an image, video, audio or file message: `content` is the message content (with
// its latest edit applied), `raw_content` the content of the event as received (none for a
// local echo), which alone carries the presentation flags. None without "url" or "file".
std::optional<records::MediaInfo> media_info_from_content(const records::JsonValue& content,
                                                          const records::JsonValue* raw_content);

// The media of a sticker; none without "url" or "file".
std::optional<records::MediaInfo> sticker_media_info(const records::JsonValue& sticker,
                                                     const records::JsonValue* raw_content);

// {"url": value} when `object` has `plain_key`, else {"file": value} when it has
// `encrypted_key`, else none.
std::optional<records::JsonValue> media_source_json(const records::JsonValue& object,
                                                    const char* plain_key,
                                                    const char* encrypted_key);

// Sets `is_animated` and `blurhash` from an event content's "info".
void image_info_flags(records::MediaInfo& media, const records::JsonValue& content);

}  // namespace halvorsine::timeline
