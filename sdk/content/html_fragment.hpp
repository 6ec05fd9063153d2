#pragma once

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "sdk/content/parse_arena.hpp"

namespace halvorsine::sdk::content {

// An HTML fragment parsed as the content of a <div>, the way a browser parses what is assigned to
// a <div>'s innerHTML. The tree refers into the parsed text, which must outlive the fragment.
class HtmlFragment {
 public:
  // Nothing when the parse would need more than `memory_budget` bytes (only crafted markup gets
  // there: the parser re-opens formatting elements and can build a tree far larger than its text).
  static std::optional<HtmlFragment> parse(std::string_view html, std::size_t memory_budget);

  // The root element; the fragment's nodes are its children.
  const GumboNode& root() const { return *output_->root; }

 private:
  HtmlFragment(std::unique_ptr<ParseArena> arena, GumboOutput* output)
      : arena_(std::move(arena)), output_(output) {}

  std::unique_ptr<ParseArena> arena_;
  GumboOutput* output_;
};

}  // namespace halvorsine::sdk::content
