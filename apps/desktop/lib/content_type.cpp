/*
 * Looks up a path's content type by comparing its ending with a fixed table, and decides from the
 * same lookup whether the path is a page route. A new row in the table therefore also stops paths
 * with that ending from being routes.
 */
#include "apps/desktop/lib/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace halvorsine::desktop {
namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size())
    return false;
  // The size check above keeps the start of the comparison inside text. The casts matter because
  // tolower is undefined for negative char values.
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::string_view content_type_of(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".webm", "video/webm"},
  }};
  // Each extension includes its dot, so the order of rows does not matter: "app.mjs" does not end
  // in ".js".
  for (const auto& [extension, type] : kTypes) {
    if (ends_with_ignoring_case(path, extension))
      return type;
  }
  return "application/octet-stream";
}

bool is_page_route(std::string_view request_path) {
  // "/r/!room:example.org" ends in no listed extension, gets the fallback type and so is a route.
  return content_type_of(request_path) == "application/octet-stream";
}

}  // namespace halvorsine::desktop
