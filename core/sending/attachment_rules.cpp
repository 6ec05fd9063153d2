/*
 * Reads MIME types, captions and spoiler reasons by one set of rules, so that callers building a
 * content agree on them. Blankness is judged on a trimmed copy, but the text handed back or
 * written is the original with its white space. The formatted caption is derived from the
 * effective caption, so HTML given without a caption that counts is ignored.
 */
#include "core/sending/attachment_rules.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/notifications/trim_white_space.hpp"
#include "core/timeline/media_info.hpp"
#include "sdk/media/media_upload.hpp"

namespace halvorsine::sending {
namespace {

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  // The lambda takes `unsigned char` because `std::tolower` is undefined for negative values,
  // which bytes above 127 can be as plain `char`.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

bool is_blank(const std::string& text) {
  return notifications::trim_white_space(text).empty();
}

}  // namespace

MediaType parse_media_type(std::string_view text) {
  const std::string readable = sdk::media::content_type_or_default(text);
  const std::string_view view(readable);
  const auto slash = view.find('/');
  const auto end = view.find(';');
  // For "Image/PNG; q=1" the slash is at 5 and the semicolon at 9, so 3 characters are taken and
  // the subtype becomes "png". Without parameters the length is npos, meaning up to the end.
  const auto subtype =
      view.substr(slash + 1, end == std::string_view::npos ? end : end - slash - 1);
  return MediaType{lower_case(view.substr(0, slash)), lower_case(subtype)};
}

bool is_svg(const MediaType& media) {
  return media.type == "image" && (media.subtype == "svg" || media.subtype.starts_with("svg+"));
}

std::optional<std::string> effective_caption(const std::optional<std::string>& caption) {
  if (!caption || is_blank(*caption))
    return std::nullopt;
  return caption;
}

std::optional<timeline::FormattedBody> formatted_caption(
    const std::optional<std::string>& caption, const std::optional<std::string>& caption_html) {
  const auto effective = effective_caption(caption);
  if (!effective)
    return std::nullopt;
  if (caption_html && !is_blank(*caption_html))
    return timeline::FormattedBody{"org.matrix.custom.html", *caption_html};
  return timeline::formatted_caption_from_markdown(*effective);
}

void add_spoiler_keys(nlohmann::json& content, const std::optional<std::string>& reason) {
  content["m.spoiler"] = true;
  content[timeline::kUnstableSpoilerKey] = true;
  if (reason && !is_blank(*reason)) {
    content["m.spoiler.reason"] = *reason;
    content[timeline::kUnstableSpoilerReasonKey] = *reason;
  }
}

}  // namespace halvorsine::sending
