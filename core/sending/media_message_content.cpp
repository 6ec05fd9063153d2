/*
 * Builds the JSON content of a file message from one shared routine. The two public builders
 * gather their arguments into a `MediaFacts` and name their road; `media_content` then settles the
 * message type first, because the info block and the spoiler rule depend on it. Body and media
 * source are filled in before the voice keys, which copy them. Checking a media source is a
 * separate step that neither builder performs, so a caller has to ask for it.
 */
#include "core/sending/media_message_content.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/sending/attachment_rules.hpp"
#include "core/sending/message_content.hpp"

namespace halvorsine::sending {
namespace {

using nlohmann::json;

// Which road a file takes; see the header.
enum class Road { one_step, uploaded_first };

// What both roads know of a file once it is uploaded.
struct MediaFacts {
  // The reference members borrow from the builder's arguments, so a `MediaFacts` must not outlive
  // the call that made it.
  const records::SharedJson& source;
  std::uint64_t size;
  const std::string& filename;
  const std::string& mimetype;
  const std::optional<std::string>& caption;
  const std::optional<std::string>& caption_html;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> duration_ms;
  bool spoiler;
  const std::optional<std::string>& spoiler_reason;
  bool voice;
  const std::optional<std::vector<std::uint16_t>>& waveform;
  bool is_animated;
  const std::optional<records::UploadedThumbnail>& thumbnail;
  const std::optional<records::MentionsInput>& mentions;
};

// The voice test comes before the MIME tests, so a one-step voice message is "m.audio" even with a
// type like "video/webm". When uploaded first, the same file is "m.video", since the MIME type
// alone decides there.
std::string message_type(const MediaFacts& facts, Road road) {
  const auto media = parse_media_type(facts.mimetype);
  if (facts.voice && road == Road::one_step)
    return "m.audio";
  if (media.type == "image")
    return is_svg(media) && road == Road::uploaded_first ? "m.file" : "m.image";
  if (media.type == "video")
    return "m.video";
  if (media.type == "audio")
    return "m.audio";
  return "m.file";
}

// Gives null for a value that is not an object as well as for an absent key, so callers can look
// into unverified JSON without exceptions. The pointer refers into `value` and lasts no longer
// than it. A member holding JSON null is still found.
const json* member(const json& value, const char* key) {
  if (!value.is_object())
    return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

json thumbnail_info(const records::UploadedThumbnail& thumbnail) {
  return {{"mimetype", thumbnail.mimetype},
          {"w", thumbnail.width},
          {"h", thumbnail.height},
          {"size", thumbnail.size}};
}

json info_of(const MediaFacts& facts, const std::string& msgtype) {
  // The MIME type is sent as given, though the message type was chosen from its lower-case form:
  // "IMAGE/PNG" yields "m.image" and stays "IMAGE/PNG" here.
  json info = {{"mimetype", facts.mimetype}, {"size", facts.size}};
  const bool visual = msgtype == "m.image" || msgtype == "m.video";
  if (visual && facts.width)
    info["w"] = *facts.width;
  if (visual && facts.height)
    info["h"] = *facts.height;
  // Plain files keep their duration too; images alone drop it.
  if (facts.duration_ms && msgtype != "m.image")
    info["duration"] = *facts.duration_ms;
  if (msgtype == "m.image")
    info["is_animated"] = facts.is_animated;
  if (facts.thumbnail) {
    info["thumbnail_info"] = thumbnail_info(*facts.thumbnail);
    const json& source = *facts.thumbnail->source;
    // For a thumbnail `url` wins over `file`, the reverse of the main source in `media_content`.
    // With neither, just `thumbnail_info` is sent.
    if (const auto* url = member(source, "url"))
      info["thumbnail_url"] = *url;
    else if (const auto* file = member(source, "file"))
      info["thumbnail_file"] = *file;
  }
  return info;
}

// The waveform as the integers to send: as given after an upload by the page; in one step the
// samples are read as fractions of 1024 and written back as the integers they stand for.
json waveform_of(const MediaFacts& facts, Road road) {
  json samples = json::array();
  if (!facts.waveform)
    return samples;
  for (const std::uint16_t sample : *facts.waveform) {
    if (road == Road::uploaded_first) {
      samples.push_back(sample);
    } else {
      // Dividing by 1024, a power of two, is exact in a double, so the round trip loses nothing:
      // 512 becomes 0.5 and then 512 again. Samples above 1024 are not clamped.
      const double fraction = static_cast<double>(sample) / 1024.0;
      samples.push_back(static_cast<std::uint64_t>(std::lround(fraction * 1024.0)));
    }
  }
  return samples;
}

// Must run after `body` and the media source are set, because it copies them out of `content`. An
// unknown duration is sent as 0 here, while the info block leaves it out.
void add_voice_keys(json& content, const MediaFacts& facts, Road road) {
  json file = {{"name", facts.filename}, {"mimetype", facts.mimetype}, {"size", facts.size}};
  if (content.contains("file"))
    file["file"] = content["file"];
  else if (content.contains("url"))
    file["url"] = content["url"];
  content["org.matrix.msc1767.text"] = content["body"];
  content["org.matrix.msc1767.file"] = std::move(file);
  content["org.matrix.msc1767.audio"] = {{"duration", facts.duration_ms.value_or(0)},
                                         {"waveform", waveform_of(facts, road)}};
  content["org.matrix.msc3245.voice"] = json::object();
}

// Empty input gives an empty object, so `m.mentions` is still present and states that nobody is
// mentioned.
json mentions_as_given(const records::MentionsInput& input) {
  json mentions = json::object();
  if (!input.user_ids.empty())
    mentions["user_ids"] = input.user_ids;
  if (input.room)
    mentions["room"] = true;
  return mentions;
}

json media_content(const MediaFacts& facts, Road road) {
  const std::string msgtype = message_type(facts, road);
  json content = {{"msgtype", msgtype}};
  const auto caption = effective_caption(facts.caption);
  // The body falls back to the file name when the caption is absent or blank; `filename` is sent
  // in both cases.
  content["body"] = caption ? *caption : facts.filename;
  content["filename"] = facts.filename;
  if (const auto formatted = formatted_caption(facts.caption, facts.caption_html)) {
    content["format"] = formatted->format;
    content["formatted_body"] = formatted->body;
  }
  content["info"] = info_of(facts, msgtype);
  // An encrypted `file` takes precedence and `url` is then not copied, so the content names one
  // source.
  if (const auto* file = member(*facts.source, "file"))
    content["file"] = *file;
  else if (const auto* url = member(*facts.source, "url"))
    content["url"] = *url;
  // An svg uploaded first has become "m.file" by now, so it gets no spoiler keys even when the
  // flag is set.
  const bool spoiler_applies =
      road == Road::one_step || msgtype == "m.image" || msgtype == "m.video";
  if (facts.spoiler && spoiler_applies)
    add_spoiler_keys(content, facts.spoiler_reason);
  if (facts.voice)
    add_voice_keys(content, facts, road);
  if (facts.mentions) {
    content["m.mentions"] = road == Road::one_step ? mentions_from_input(*facts.mentions)
                                                   : mentions_as_given(*facts.mentions);
  }
  return content;
}

// Accepts null so that the result of `member` can be passed straight in.
bool is_mxc(const json* value) {
  return value != nullptr && value->is_string() &&
         value->get_ref<const std::string&>().starts_with("mxc://");
}

bool is_string_member(const json& value, const char* key) {
  const auto* found = member(value, key);
  return found != nullptr && found->is_string();
}

}  // namespace

json uploaded_file_content(const records::UploadedFile& file) {
  return media_content(MediaFacts{file.source, file.size, file.filename, file.mimetype,
                                  file.caption, file.caption_html, file.width, file.height,
                                  file.duration_ms, file.spoiler, file.spoiler_reason, file.voice,
                                  file.waveform, file.is_animated, file.thumbnail, file.mentions},
                       Road::uploaded_first);
}

json attachment_content(const records::AttachmentOptions& options, std::uint64_t size,
                        const records::SharedJson& source,
                        const std::optional<records::UploadedThumbnail>& thumbnail) {
  return media_content(
      MediaFacts{source, size, options.filename, options.mimetype, options.caption,
                 options.caption_html, options.width, options.height, options.duration_ms,
                 options.spoiler, options.spoiler_reason, options.voice, options.waveform,
                 options.is_animated, thumbnail, options.mentions},
      Road::one_step);
}

Expected<Unit, std::string> check_media_source(const json& content) {
  // A `file` member settles the answer by itself: if it is incomplete the source is refused, even
  // with a valid `url` beside it. The lookups tolerate a `file` that is not an object, and the
  // null tests precede the dereferences of `key` and `hashes`.
  if (const auto* file = member(content, "file")) {
    const auto* key = member(*file, "key");
    const auto* hashes = member(*file, "hashes");
    if (!is_mxc(member(*file, "url")) || key == nullptr || !key->is_object() ||
        !is_string_member(*key, "k") || !is_string_member(*file, "iv") || hashes == nullptr ||
        !is_string_member(*hashes, "sha256") || !is_string_member(*file, "v")) {
      return unexpected(std::string(
          "the encrypted file needs an mxc:// url, a key, an iv, a sha256 hash and a version"));
    }
    return Unit{};
  }
  if (!is_mxc(member(content, "url")))
    return unexpected(std::string("the media needs a `url` that is an mxc:// URI, or a `file`"));
  return Unit{};
}

}  // namespace halvorsine::sending
