#pragma once

#include <span>
#include <string_view>

namespace halvorsine::desktop {

// One file of the built page, compiled into the executable.
struct EmbeddedAsset {
  std::string_view path;  // relative, e.g. "index.html", "assets/index-1a2b.js"
  std::string_view bytes;
};

// The page's files, sorted by path. Each executable links the generated source that defines it.
std::span<const EmbeddedAsset> page_assets();

// The asset served for a request path ("/" and "" give "index.html"), or null. A route of the
// page (see `is_page_route`) answers the entry document.
const EmbeddedAsset* find_page_asset(std::string_view request_path);

}  // namespace halvorsine::desktop
