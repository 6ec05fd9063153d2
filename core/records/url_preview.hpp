#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A link preview, from the server's preview of a web page.
struct UrlPreview {
  std::string url{};
  std::optional<std::string> title{};
  std::optional<std::string> description{};
  std::optional<std::string> site_name{};
  // The preview image's content URI and size in pixels.
  std::optional<std::string> image_url{};
  std::optional<std::uint64_t> image_width{};
  std::optional<std::uint64_t> image_height{};
};

void write_json(JsonWriter& writer, const UrlPreview& preview);

}  // namespace halvorsine::records
