/*
 * Decides which windows can be offered for sharing and writes the list of sources as JSON text.
 * capturable_window judges one description at a time, while jpeg_data_url makes picture bytes fit
 * to stand in a source's thumbnail field, which capture_sources_json then writes out. No state is
 * kept between calls.
 */
#include "apps/desktop/capture/capture_sources.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace halvorsine::desktop {

namespace {

// An empty text counts as blank too, since all_of holds for an empty range.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::optional<WindowCandidate> capturable_window(const WindowDescription& window) {
  if (!window.visible || window.minimized || window.tool_window)
    return std::nullopt;
  if (window.owned && !window.app_window)
    return std::nullopt;
  if (window.own_process || !window.frame)
    return std::nullopt;
  // A frame whose edges are reversed has a negative signed width or height, so it is refused here
  // as well.
  if (window.frame->width() < kSmallestWindowSide || window.frame->height() < kSmallestWindowSide)
    return std::nullopt;
  if (!window.title || blank(*window.title))
    return std::nullopt;
  return WindowCandidate{window.handle, *window.title, *window.frame};
}

std::string jpeg_data_url(const std::vector<std::uint8_t>& jpeg) {
  if (jpeg.empty())
    return {};
  // GLib allocates this string, so it is released with g_free once its text has been copied into
  // the URL.
  gchar* encoded = g_base64_encode(jpeg.data(), jpeg.size());
  std::string url = std::string("data:image/jpeg;base64,") + encoded;
  g_free(encoded);
  return url;
}

std::string capture_sources_json(const std::vector<CaptureSource>& sources) {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  auto list = nlohmann::ordered_json::array();
  for (const auto& source : sources) {
    list.push_back({{"id", source.id},
                    {"name", optional_text(source.name)},
                    {"thumbnail", source.thumbnail},
                    {"appName", optional_text(source.app_name)}});
  }
  // By default dump throws on invalid UTF-8, so one badly encoded title would lose the whole list;
  // replace writes U+FFFD in its place.
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace halvorsine::desktop
