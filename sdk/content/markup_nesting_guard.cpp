#include "sdk/content/markup_nesting_guard.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace halvorsine::sdk::content {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

constexpr auto kVoid = std::to_array<std::string_view>({
    "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",  "image",
    "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr",
});

// Elements whose content the tokenizer reads as text up to their own end tag (in HTML content).
constexpr auto kRawText = std::to_array<std::string_view>(
    {"style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"});

// Start tags that close an open <p> first.
constexpr auto kClosesParagraph = std::to_array<std::string_view>({
    "address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
    "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "header",  "hgroup",
    "main",    "menu",    "nav",      "ol",         "p",      "section", "summary", "ul",
    "h1",      "h2",      "h3",       "h4",         "h5",     "h6",      "pre",     "listing",
    "form",    "table",   "xmp",      "li",         "dd",     "dt",
});

// Items whose end tag is commonly left out, and the lists that close them.
constexpr auto kListItems = std::to_array<std::string_view>({"li", "dd", "dt", "p"});
constexpr auto kLists = std::to_array<std::string_view>({"ul", "ol", "dl"});

bool is_html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(std::min(at, text.size())).starts_with(prefix);
}

// "<" or "</" then `name` in any case, then a character that ends a tag name.
bool is_tag_named_at(std::string_view text, std::size_t at, std::string_view name, bool closing) {
  std::size_t i = at + (closing ? 2 : 1);
  if (!starts_with_at(text, at, closing ? "</" : "<") || i + name.size() >= text.size()) {
    return false;
  }
  for (char c : name) {
    if (ascii_lower(text[i++]) != c) {
      return false;
    }
  }
  const char after = text[i];
  return is_html_space(after) || after == '/' || after == '>';
}

struct Tag {
  std::string name;  // lower-case
  bool closing = false;
  std::size_t end = 0;  // just past its '>'
};

class NestingGuard {
 public:
  NestingGuard(std::string_view html, std::size_t limit) : html_(html), limit_(limit) {}

  std::string run();

 private:
  std::optional<Tag> read_tag(std::size_t at) const;
  std::size_t comment_end(std::size_t at) const;
  std::size_t bogus_comment_end(std::size_t at) const;
  std::size_t raw_text_end(std::size_t from, std::string_view name) const;
  std::size_t script_data_end(std::size_t from) const;

  bool keep_start_tag(const std::string& name);
  bool keep_end_tag(const std::string& name);
  std::size_t implied_closes(std::string_view name) const;
  std::size_t closes_at_end_tag(std::string_view name) const;
  void pop();

  bool in_foreign_content() const { return foreign_open_ > 0; }
  std::string_view top(std::size_t below = 0) const {
    return open_.size() > below ? std::string_view(open_[open_.size() - 1 - below]) : "";
  }

  std::string_view html_;
  std::size_t limit_;
  std::vector<std::string> open_;
  std::size_t foreign_open_ = 0;
  std::size_t removed_ = 0;  // removed start tags whose end tags are still to be removed
  // Set once the text is read in a way the parser may not share (raw text or CDATA inside SVG or
  // MathML); from then on nothing is closed, so the estimate can only grow.
  bool unsure_ = false;
};

std::string NestingGuard::run() {
  std::string out;
  out.reserve(html_.size());
  std::size_t at = 0;
  while (at < html_.size()) {
    const std::size_t lt = html_.find('<', at);
    if (lt == std::string_view::npos)
      break;
    out.append(html_.substr(at, lt - at));
    at = lt;
    const char next = lt + 1 < html_.size() ? html_[lt + 1] : '\0';
    std::size_t end = lt + 1;
    if (starts_with_at(html_, lt, "<!--")) {
      end = comment_end(lt);
    } else if (next == '!' || next == '?') {
      if (in_foreign_content() && starts_with_at(html_, lt, "<![CDATA["))
        unsure_ = true;
      end = bogus_comment_end(lt);
    } else if (next == '/' && starts_with_at(html_, lt, "</>")) {
      end = lt + 3;
    } else if (next == '/' && lt + 2 < html_.size() && !is_ascii_alpha(html_[lt + 2])) {
      end = bogus_comment_end(lt);
    } else if (is_ascii_alpha(next) || (next == '/' && lt + 2 < html_.size())) {
      const std::optional<Tag> tag = read_tag(lt);
      if (!tag)
        break;  // a tag cut off by the end of the text is no tag
      const bool keep = tag->closing ? keep_end_tag(tag->name) : keep_start_tag(tag->name);
      end = tag->end;
      if (!keep) {
        at = end;
        continue;
      }
      const bool raw =
          tag->name == "plaintext" || tag->name == "script" || contains(kRawText, tag->name);
      if (!tag->closing && raw && in_foreign_content()) {
        unsure_ = true;
      } else if (!tag->closing && raw) {
        if (tag->name == "plaintext") {
          end = html_.size();
        } else if (tag->name == "script") {
          end = script_data_end(end);
        } else if (contains(kRawText, tag->name)) {
          end = raw_text_end(end, tag->name);
        }
      }
    }
    out.append(html_.substr(at, end - at));
    at = end;
  }
  if (at < html_.size())
    out.append(html_.substr(at));
  return out;
}

std::optional<Tag> NestingGuard::read_tag(std::size_t at) const {
  Tag tag;
  tag.closing = html_[at + 1] == '/';
  std::size_t i = at + (tag.closing ? 2 : 1);
  while (i < html_.size() && !is_html_space(html_[i]) && html_[i] != '/' && html_[i] != '>') {
    tag.name.push_back(ascii_lower(html_[i++]));
  }
  const auto skip_spaces = [&] {
    while (i < html_.size() && is_html_space(html_[i]))
      ++i;
  };
  while (true) {
    while (i < html_.size() && (is_html_space(html_[i]) || html_[i] == '/'))
      ++i;
    if (i >= html_.size())
      return std::nullopt;
    if (html_[i] == '>')
      break;
    ++i;  // the first character of an attribute name may be anything, '=' included
    while (i < html_.size() && !is_html_space(html_[i]) && html_[i] != '/' && html_[i] != '>' &&
           html_[i] != '=') {
      ++i;
    }
    skip_spaces();
    if (i >= html_.size() || html_[i] != '=')
      continue;
    ++i;
    skip_spaces();
    if (i >= html_.size())
      return std::nullopt;
    const char quote = html_[i];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = html_.find(quote, i + 1);
      if (close == std::string_view::npos)
        return std::nullopt;
      i = close + 1;
    } else {
      while (i < html_.size() && !is_html_space(html_[i]) && html_[i] != '>')
        ++i;
    }
  }
  tag.end = i + 1;
  return tag;
}

// A comment ends at "-->" or "--!>" (with any further dashes before the '>'); "<!-->" and
// "<!--->" are complete empty comments.
std::size_t NestingGuard::comment_end(std::size_t at) const {
  std::size_t i = at + 4;
  if (starts_with_at(html_, i, ">"))
    return i + 1;
  if (starts_with_at(html_, i, "->"))
    return i + 2;
  while (true) {
    const std::size_t dashes = html_.find("--", i);
    if (dashes == std::string_view::npos)
      return html_.size();
    i = dashes + 2;
    while (i < html_.size() && html_[i] == '-')
      ++i;
    if (starts_with_at(html_, i, ">"))
      return i + 1;
    if (starts_with_at(html_, i, "!>"))
      return i + 2;
  }
}

std::size_t NestingGuard::bogus_comment_end(std::size_t at) const {
  const std::size_t gt = html_.find('>', at);
  return gt == std::string_view::npos ? html_.size() : gt + 1;
}

std::size_t NestingGuard::raw_text_end(std::size_t from, std::string_view name) const {
  for (std::size_t i = html_.find("</", from); i != std::string_view::npos;
       i = html_.find("</", i + 1)) {
    if (is_tag_named_at(html_, i, name, true))
      return i;
  }
  return html_.size();
}

// Script content follows the tokenizer's escaped and double-escaped states: inside "<!--", a
// nested "<script" hides the next "</script>".
std::size_t NestingGuard::script_data_end(std::size_t from) const {
  enum class State { kData, kEscaped, kDoubleEscaped } state = State::kData;
  std::size_t i = from;
  while (i < html_.size()) {
    if (state == State::kData && starts_with_at(html_, i, "<!--")) {
      state = State::kEscaped;
      i += 2;  // the dashes also count towards a closing "-->"
      continue;
    }
    if (state != State::kData && starts_with_at(html_, i, "-->")) {
      state = State::kData;
      i += 3;
      continue;
    }
    if (is_tag_named_at(html_, i, "script", true)) {
      if (state != State::kDoubleEscaped)
        return i;
      state = State::kEscaped;
      i += 8;
      continue;
    }
    if (state == State::kEscaped && is_tag_named_at(html_, i, "script", false)) {
      state = State::kDoubleEscaped;
      i += 7;
      continue;
    }
    ++i;
  }
  return html_.size();
}

// How many open elements a start tag surely closes before it opens its own: the ones the parser
// closes whenever such an element is the current one.
std::size_t NestingGuard::implied_closes(std::string_view name) const {
  if (unsure_)
    return 0;
  std::size_t closes = 0;
  if (contains(kClosesParagraph, name) && top() == "p")
    ++closes;
  const std::string_view current = top(closes);
  if (name == "li" && current == "li")
    return closes + 1;
  if ((name == "dd" || name == "dt") && (current == "dd" || current == "dt"))
    return closes + 1;
  if ((name == "td" || name == "th") && (current == "td" || current == "th"))
    return closes + 1;
  if (name == "tr") {
    if (current == "td" || current == "th")
      ++closes;
    if (top(closes) == "tr")
      ++closes;
  }
  return closes;
}

bool NestingGuard::keep_start_tag(const std::string& name) {
  if (contains(kVoid, name))
    return true;
  const std::size_t closes = implied_closes(name);
  if (open_.size() - closes >= limit_) {
    ++removed_;
    return false;
  }
  for (std::size_t i = 0; i < closes; ++i)
    pop();
  open_.push_back(name);
  if (name == "svg" || name == "math")
    ++foreign_open_;
  return true;
}

// How many open elements an end tag surely closes. Only the current element is closed, since the
// parser ignores many end tags (and many start tags, whose elements this count still holds), and
// an end tag closing more than the current element could close what the parser keeps open. A list
// also closes the unclosed items above it.
std::size_t NestingGuard::closes_at_end_tag(std::string_view name) const {
  if (unsure_)
    return 0;
  if (top() == name)
    return 1;
  if (!contains(kLists, name))
    return 0;
  std::size_t items = 0;
  while (contains(kListItems, top(items)))
    ++items;
  return top(items) == name ? items + 1 : 0;
}

bool NestingGuard::keep_end_tag(const std::string& name) {
  if (removed_ > 0) {
    --removed_;
    return false;
  }
  for (std::size_t closes = closes_at_end_tag(name); closes > 0; --closes)
    pop();
  return true;
}

void NestingGuard::pop() {
  if (top() == "svg" || top() == "math")
    --foreign_open_;
  open_.pop_back();
}

}  // namespace

std::string limit_markup_nesting(std::string_view html, std::size_t limit) {
  return NestingGuard(html, limit).run();
}

}  // namespace halvorsine::sdk::content
