#include "sdk/content/html_sanitizer.hpp"

#include <optional>

#include "sdk/content/fragment_text.hpp"
#include "sdk/content/fragment_writer.hpp"
#include "sdk/content/html_fragment.hpp"
#include "sdk/content/markup_nesting_guard.hpp"

namespace halvorsine::sdk::content {
namespace {

// Open elements allowed before parsing; well above the written cap, so that the cap (not this
// guard) decides what happens to deep but reasonable markup.
constexpr std::size_t kParseNestingLimit = 256;

// Parser memory per parse: a fixed allowance plus a share per byte of text. Ordinary markup needs
// a fraction of it.
constexpr std::size_t kParseBudgetBase = 8 * 1024 * 1024;
constexpr std::size_t kParseBudgetPerByte = 128;

// How often the answer is read again at most before it must come back unchanged.
constexpr int kMaxRereadings = 4;

std::optional<HtmlFragment> parse_within_budget(std::string_view html) {
  return HtmlFragment::parse(html, kParseBudgetBase + kParseBudgetPerByte * html.size());
}

std::optional<std::string> clean_once(std::string_view html, const SanitizerOptions& options) {
  const auto fragment = parse_within_budget(html);
  if (!fragment)
    return std::nullopt;
  return write_clean_fragment(fragment->root(), options);
}

// The text of cleaned HTML, for HTML that does not settle.
std::string text_of(std::string_view html) {
  const auto fragment = parse_within_budget(html);
  return fragment ? write_fragment_text(fragment->root()) : std::string();
}

std::string within_size_limit(std::string html) {
  return html.size() > kMaxSanitizedHtmlBytes ? std::string() : std::move(html);
}

SanitizerOptions message_options() {
  SanitizerOptions options;
  options.remove_reply_fallback = true;
  options.extra_attributes["img"].insert("data-mx-emoticon");
  options.extra_attributes["ol"].insert("type");
  return options;
}

}  // namespace

std::string sanitize_matrix_html(std::string_view html, const SanitizerOptions& options) {
  if (html.size() > kMaxSanitizedHtmlBytes)
    return {};
  std::optional<std::string> reading =
      clean_once(limit_markup_nesting(html, kParseNestingLimit), options);
  if (!reading)
    return {};
  // Cleaning can leave nestings a parser never builds; reading the answer again settles them.
  for (int rereading = 0; rereading < kMaxRereadings; ++rereading) {
    std::optional<std::string> again = clean_once(*reading, options);
    if (!again)
      break;
    if (*again == *reading)
      return within_size_limit(std::move(*reading));
    reading = std::move(again);
  }
  return within_size_limit(text_of(*reading));
}

std::string sanitize_message_html(std::string_view html) {
  static const SanitizerOptions options = message_options();
  return sanitize_matrix_html(html, options);
}

}  // namespace halvorsine::sdk::content
