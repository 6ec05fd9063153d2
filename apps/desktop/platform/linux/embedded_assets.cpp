#include "apps/desktop/platform/linux/embedded_assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace halvorsine::desktop {

const EmbeddedAsset* find_page_asset(std::string_view request_path) {
  if (!request_path.empty() && request_path.front() == '/')
    request_path.remove_prefix(1);
  if (request_path.empty())
    request_path = "index.html";
  const auto assets = page_assets();
  auto it = std::lower_bound(
      assets.begin(), assets.end(), request_path,
      [](const EmbeddedAsset& asset, std::string_view path) { return asset.path < path; });
  if (it == assets.end() || it->path != request_path)
    return nullptr;
  return &*it;
}

std::string_view content_type_of(std::string_view path) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".webm", "video/webm"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (path.size() >= extension.size() &&
        path.substr(path.size() - extension.size()) == extension) {
      return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace halvorsine::desktop
