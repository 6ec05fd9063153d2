#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/timeline/markdown_caption.hpp"

// The rules both roads of sending a file share: how the MIME type is read, when a caption
// counts and what its formatted form is, and how a spoiler is marked.
namespace halvorsine::sending {

// A MIME type read for choosing the kind of message: type and subtype in lower case. A text
// that does not read as one counts as "application/octet-stream".
struct MediaType {
  std::string type;
  std::string subtype;
};
MediaType parse_media_type(std::string_view text);

// An image whose subtype is svg (also with a suffix, as in svg+xml).
bool is_svg(const MediaType& media);

// The caption when it is given and not blank, unchanged.
std::optional<std::string> effective_caption(const std::optional<std::string>& caption);

// With an effective caption only: `caption_html` when given and not blank, else the caption's
// Markdown rendering when it holds Markdown syntax.
std::optional<timeline::FormattedBody> formatted_caption(
    const std::optional<std::string>& caption, const std::optional<std::string>& caption_html);

// The spoiler flags (stable and unstable), and the reason under both keys when it is not blank.
void add_spoiler_keys(nlohmann::json& content, const std::optional<std::string>& reason);

}  // namespace halvorsine::sending
