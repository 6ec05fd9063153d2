/*
 * Builds media records from the JSON content of media messages and stickers. The source decides
 * first: without a URL or an encrypted file there is no record, while other missing or mistyped
 * fields are tolerated. Names, sizes and source come from the content, and presentation details
 * from the raw content when there is one. size_fields has to run before image_info_flags, which
 * falls back on the MIME type it stored.
 */
#include "core/timeline/media_info.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "core/timeline/json_readers.hpp"
#include "sdk/content/html_sanitizer.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

const JsonValue* member(const JsonValue& object, const char* key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const JsonValue& object, const char* key) {
  const auto* found = member(object, key);
  if (!found || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::uint64_t> unsigned_member(const JsonValue& object, const char* key) {
  return json_value_as_u64(member(object, key));
}

// The unstable key is read only when the stable one is absent, so a stable false wins over an
// unstable true.
bool spoiler_of(const JsonValue& raw) {
  const JsonValue* flag = member(raw, "m.spoiler");
  if (!flag)
    flag = member(raw, kUnstableSpoilerKey);
  if (!flag)
    return false;
  return (flag->is_boolean() && flag->get<bool>()) ||
         (flag->is_string() && flag->get<std::string>() == "true");
}

std::optional<std::string> spoiler_reason_of(const JsonValue& raw) {
  const JsonValue* reason = member(raw, "m.spoiler.reason");
  if (!reason)
    reason = member(raw, kUnstableSpoilerReasonKey);
  // An empty or non-string reason under the stable key gives none without trying the unstable key.
  if (!reason || !reason->is_string() || reason->get<std::string>().empty())
    return std::nullopt;
  return reason->get<std::string>();
}

std::optional<std::vector<std::uint16_t>> waveform_of(const JsonValue& raw) {
  const JsonValue* samples = json_value_at(raw, "/org.matrix.msc1767.audio/waveform");
  if (!samples)
    samples = json_value_at(raw, "/m.audio_details/waveform");
  if (!samples || !samples->is_array())
    return std::nullopt;
  std::vector<std::uint16_t> waveform;
  // Samples that are not non-negative integers are skipped, and the cap comes before narrowing to
  // 16 bits so that a large value cannot wrap: [5, -1, 70000] becomes [5, 1024].
  for (const auto& sample : *samples)
    if (auto value = json_value_as_u64(&sample))
      waveform.push_back(static_cast<std::uint16_t>(std::min<std::uint64_t>(*value, 1024)));
  return waveform;
}

bool is_animated_type(std::string mimetype) {
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(mimetype.begin(), mimetype.end(), mimetype.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kAnimated = {"image/gif", "image/webp", "image/apng",
                                                         "image/avif"};
  return std::find(kAnimated.begin(), kAnimated.end(), mimetype) != kAnimated.end();
}

void size_fields(records::MediaInfo& media, const JsonValue& info) {
  media.mimetype = string_member(info, "mimetype");
  media.size = unsigned_member(info, "size");
  media.width = unsigned_member(info, "w");
  media.height = unsigned_member(info, "h");
}

}  // namespace

std::optional<JsonValue> media_source_json(const JsonValue& object, const char* plain_key,
                                           const char* encrypted_key) {
  // The value is taken whatever its type, so {"url": 5} still makes a source; media_of_source
  // later refuses a url that is not a string.
  if (const auto* plain = member(object, plain_key))
    return JsonValue{{"url", *plain}};
  if (const auto* encrypted = member(object, encrypted_key))
    return JsonValue{{"file", *encrypted}};
  return std::nullopt;
}

void image_info_flags(records::MediaInfo& media, const JsonValue& content) {
  auto animated = json_flag_at(content, "/info/is_animated");
  if (!animated)
    animated = json_flag_at(content, "/info/org.matrix.msc4230.is_animated");
  // The MIME type is asked only when neither flag decides, so a GIF marked as not animated stays
  // so. From here on the optional holds a value, which the dereference below needs.
  if (!animated)
    animated = media.mimetype && is_animated_type(*media.mimetype);
  media.is_animated = *animated;
  const JsonValue* blurhash = json_value_at(content, std::string("/info/") + kUnstableBlurhashKey);
  // Here the unstable key comes first, and the standard one is read only if it is absent.
  if (!blurhash)
    blurhash = json_value_at(content, "/info/blurhash");
  media.blurhash = blurhash && blurhash->is_string() ? std::optional(blurhash->get<std::string>())
                                                     : std::nullopt;
}

std::optional<records::MediaInfo> media_info_from_content(const JsonValue& content,
                                                          const JsonValue* raw_content) {
  if (!content.is_object())
    return std::nullopt;
  const JsonValue null_info;
  const JsonValue* info = member(content, "info");
  // Lookups in a JSON null find nothing, so a message without info needs no branch of its own
  // below.
  if (!info)
    info = &null_info;
  auto source = media_source_json(content, "url", "file");
  if (!source)
    return std::nullopt;
  records::MediaInfo media;
  const auto body = string_member(content, "body");
  const auto filename = string_member(content, "filename");
  media.filename = filename ? *filename : body.value_or("");
  // The body is a caption only beside a different file name: body "Look" with filename "a.png"
  // gives both, while body "a.png" alone becomes the file name.
  if (filename && body && *filename != *body)
    media.caption = body;
  media.source = std::move(*source);
  if (auto thumbnail = media_source_json(*info, "thumbnail_url", "thumbnail_file"))
    media.thumbnail_source = records::SharedJson(std::move(*thumbnail));
  size_fields(media, *info);
  media.duration_ms = unsigned_member(*info, "duration");
  // Without raw content the record ends here, with the flags below left at their defaults.
  if (!raw_content || !raw_content->is_object())
    return media;
  const JsonValue& raw = *raw_content;
  media.spoiler = spoiler_of(raw);
  media.spoiler_reason = spoiler_reason_of(raw);
  // The presence of either key is enough, whatever its value.
  media.voice = member(raw, "org.matrix.msc3245.voice") || member(raw, "m.voice");
  media.waveform = waveform_of(raw);
  // The audio details supply a duration only when info gave none.
  if (!media.duration_ms)
    media.duration_ms = json_value_as_u64(json_value_at(raw, "/org.matrix.msc1767.audio/duration"));
  // Formatted text is kept only beside a caption, and is sanitized because it is HTML that came
  // with the event.
  if (media.caption && string_member(raw, "format") == "org.matrix.custom.html") {
    if (auto html = string_member(raw, "formatted_body"))
      media.caption_html = sdk::content::sanitize_message_html(*html);
  }
  image_info_flags(media, raw);
  return media;
}

std::optional<records::MediaInfo> sticker_media_info(const JsonValue& sticker,
                                                     const JsonValue* raw_content) {
  if (!sticker.is_object())
    return std::nullopt;
  auto source = media_source_json(sticker, "url", "file");
  if (!source)
    return std::nullopt;
  records::MediaInfo media;
  media.source = std::move(*source);
  media.filename = string_member(sticker, "body").value_or("");
  if (const auto* info = member(sticker, "info"))
    size_fields(media, *info);
  // Unlike media_info_from_content, a sticker without raw content still gets its flags, read from
  // the sticker itself.
  image_info_flags(media, raw_content && raw_content->is_object() ? *raw_content : sticker);
  return media;
}

}  // namespace halvorsine::timeline
