/*
 * Wraps the converter's HTML in a FormattedBody with the Matrix HTML format name, and gives none
 * when the converter does.
 */
#include "core/timeline/markdown_caption.hpp"

#include "sdk/content/markdown_html.hpp"

namespace halvorsine::timeline {

std::optional<FormattedBody> formatted_caption_from_markdown(std::string_view text) {
  auto html = sdk::content::markdown_to_html(text);
  if (!html)
    return std::nullopt;
  return FormattedBody{"org.matrix.custom.html", std::move(*html)};
}

}  // namespace halvorsine::timeline
