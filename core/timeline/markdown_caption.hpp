#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::timeline {

// A formatted body of a message: its format and the body in that format.
struct FormattedBody {
  std::string format;
  std::string body;
  friend bool operator==(const FormattedBody&, const FormattedBody&) = default;
};

// The HTML body of a caption that holds Markdown syntax (org.matrix.custom.html); none for
// plain text.
std::optional<FormattedBody> formatted_caption_from_markdown(std::string_view text);

}  // namespace halvorsine::timeline
