#include "sdk/content/html_fragment.hpp"

#include <csetjmp>

namespace halvorsine::sdk::content {
namespace {

extern "C" {
static void* allocate_in_arena(void* arena, size_t size) {
  return static_cast<ParseArena*>(arena)->allocate(size);
}
// The arena releases everything at once.
static void release_nothing(void*, void*) {}
}

// Runs the parser; answers null when the arena jumped back because the budget ran out. Nothing
// here may need destruction: the jump skips this frame's locals and the parser's frames.
GumboOutput* parse_or_escape(ParseArena& arena, const GumboOptions& options,
                             std::string_view html) {
  std::jmp_buf escape;
  arena.escape_to(&escape);
  if (setjmp(escape) != 0)
    return nullptr;
  return gumbo_parse_with_options(&options, html.data(), html.size());
}

}  // namespace

std::optional<HtmlFragment> HtmlFragment::parse(std::string_view html, std::size_t memory_budget) {
  auto arena = std::make_unique<ParseArena>(memory_budget);
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = allocate_in_arena;
  options.deallocator = release_nothing;
  options.userdata = arena.get();
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;  // parse errors are not kept
  GumboOutput* output = parse_or_escape(*arena, options, html);
  arena->escape_to(nullptr);
  if (output == nullptr)
    return std::nullopt;
  return HtmlFragment(std::move(arena), output);
}

}  // namespace halvorsine::sdk::content
