#include "sdk/content/fragment_writer.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "sdk/content/attribute_values.hpp"
#include "sdk/content/html_escape.hpp"
#include "sdk/content/matrix_html_allowlist.hpp"

namespace halvorsine::sdk::content {
namespace {

constexpr std::string_view kReplyFallback = "mx-reply";

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lower-case name of an HTML element; for elements the parser does not know, read from the
// start tag as written (empty when the parser made the element up).
std::string element_name(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN)
    return gumbo_normalized_tagname(element.tag);
  GumboStringPiece tag = element.original_tag;
  if (tag.length == 0)
    return {};
  gumbo_tag_from_original_text(&tag);
  std::string name(tag.data, tag.length);
  for (char& c : name)
    c = ascii_lower(c);
  return name;
}

// One element whose children are being written.
struct Frame {
  const GumboVector* children;
  unsigned next = 0;
  std::string end_tag;  // written after the children; empty for an unwrapped element
};

// Elements that indent what they hold.
bool is_indenting(std::string_view name) {
  return name == "blockquote" || name == "ul" || name == "ol";
}

class FragmentWriter {
 public:
  explicit FragmentWriter(const SanitizerOptions& options) : options_(options) {}

  std::string write(const GumboNode& root);

 private:
  void write_node(const GumboNode& node, bool opens_fragment);
  void write_element(const GumboElement& element, bool opens_fragment);
  void write_text(std::string_view text);
  void write_start_tag(const std::string& name, const GumboElement& element);
  bool is_allowed_attribute(const std::string& element, std::string_view attribute) const;
  ElementRule rule_for(const std::string& name, bool opens_fragment) const;

  const SanitizerOptions& options_;
  std::string out_;
  std::vector<Frame> frames_;
  std::size_t written_open_ = 0;
  std::size_t open_links_ = 0;
  std::size_t open_indents_ = 0;
  bool just_opened_pre_ = false;
};

std::string FragmentWriter::write(const GumboNode& root) {
  frames_.push_back({&root.v.element.children, 0, {}});
  while (!frames_.empty()) {
    Frame& frame = frames_.back();
    if (frame.next == frame.children->length) {
      if (!frame.end_tag.empty()) {
        out_ += "</" + frame.end_tag + ">";
        --written_open_;
        if (frame.end_tag == "a")
          --open_links_;
        if (is_indenting(frame.end_tag))
          --open_indents_;
        just_opened_pre_ = false;
      }
      frames_.pop_back();
      continue;
    }
    const bool opens_fragment = frames_.size() == 1 && frame.next == 0;
    const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
    write_node(*node, opens_fragment);  // may push a frame: `frame` is not used past here
  }
  return std::move(out_);
}

void FragmentWriter::write_node(const GumboNode& node, bool opens_fragment) {
  switch (node.type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      write_text(node.v.text.text);
      return;
    case GUMBO_NODE_ELEMENT:
      write_element(node.v.element, opens_fragment);
      return;
    case GUMBO_NODE_DOCUMENT:
    case GUMBO_NODE_COMMENT:
    case GUMBO_NODE_TEMPLATE:
      return;
  }
}

ElementRule FragmentWriter::rule_for(const std::string& name, bool opens_fragment) const {
  if (name != kReplyFallback)
    return element_rule(name);
  if (options_.remove_reply_fallback)
    return ElementRule::kDrop;
  return opens_fragment ? ElementRule::kKeep : ElementRule::kUnwrap;
}

void FragmentWriter::write_element(const GumboElement& element, bool opens_fragment) {
  // Elements of SVG and MathML only occur inside <svg> and <math>, which are dropped whole.
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
    return;
  std::string name = element_name(element);
  const ElementRule rule = rule_for(name, opens_fragment);
  if (rule == ElementRule::kDrop)
    return;
  // A link inside a link is unwrapped: reading one back makes the parser restructure the markup
  // around them, a few levels at a time.
  const bool nested_link = name == "a" && open_links_ > 0;
  const bool indenting = is_indenting(name);
  const bool too_indented = indenting && open_indents_ >= kMaxIndentNesting;
  if (rule == ElementRule::kKeep && written_open_ < kMaxElementNesting && !nested_link &&
      !too_indented) {
    write_start_tag(name, element);
    if (is_void_element(name))
      return;
    just_opened_pre_ = name == "pre";
    ++written_open_;
    if (name == "a")
      ++open_links_;
    if (indenting)
      ++open_indents_;
    frames_.push_back({&element.children, 0, std::move(name)});
    return;
  }
  frames_.push_back({&element.children, 0, {}});
}

void FragmentWriter::write_text(std::string_view text) {
  if (text.empty())
    return;
  // The parser skips a line feed that directly follows <pre>; a second one keeps the first.
  if (just_opened_pre_ && text.front() == '\n')
    out_.push_back('\n');
  just_opened_pre_ = false;
  append_escaped(out_, text);
}

void FragmentWriter::write_start_tag(const std::string& name, const GumboElement& element) {
  out_ += "<" + name;
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const std::string_view attribute_name = attribute->name;
    if (!is_allowed_attribute(name, attribute_name))
      continue;
    const std::optional<std::string> value =
        checked_attribute_value(attribute_name, attribute->value);
    if (!value)
      continue;
    out_ += " ";
    out_ += attribute_name;
    out_ += "=\"";
    append_escaped(out_, *value);
    out_ += "\"";
  }
  out_ += ">";
  just_opened_pre_ = false;
}

bool FragmentWriter::is_allowed_attribute(const std::string& element,
                                          std::string_view attribute) const {
  if (is_allowlisted_attribute(element, attribute))
    return true;
  const auto extra = options_.extra_attributes.find(element);
  return extra != options_.extra_attributes.end() && extra->second.contains(attribute);
}

}  // namespace

std::string write_clean_fragment(const GumboNode& root, const SanitizerOptions& options) {
  return FragmentWriter(options).write(root);
}

}  // namespace halvorsine::sdk::content
