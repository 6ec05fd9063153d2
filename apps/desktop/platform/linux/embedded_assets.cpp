#include "apps/desktop/platform/linux/embedded_assets.hpp"

#include <algorithm>

#include "apps/desktop/lib/content_type.hpp"

namespace halvorsine::desktop {

namespace {

const EmbeddedAsset* find_exact_asset(std::string_view path) {
  const auto assets = page_assets();
  auto it = std::lower_bound(
      assets.begin(), assets.end(), path,
      [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
  if (it == assets.end() || it->path != path)
    return nullptr;
  return &*it;
}

}  // namespace

const EmbeddedAsset* find_page_asset(std::string_view request_path) {
  if (!request_path.empty() && request_path.front() == '/')
    request_path.remove_prefix(1);
  if (request_path.empty())
    request_path = "index.html";
  if (const auto* asset = find_exact_asset(request_path))
    return asset;
  // The page's own routes (/welcome, /r/!room:server) load the page, so that a reload of a
  // route works; a missing file of the page (a script, a style sheet) stays missing.
  return is_page_route(request_path) ? find_exact_asset("index.html") : nullptr;
}

}  // namespace halvorsine::desktop
