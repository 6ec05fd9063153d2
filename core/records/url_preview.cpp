/*
 * Writes a link preview as one JSON object, member by member in a fixed order. An absent optional
 * keeps its key and gets null, so the same seven keys appear for each preview.
 */
#include "core/records/url_preview.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const UrlPreview& preview) {
  writer.begin_object();
  write_member(writer, "url", preview.url);
  write_member(writer, "title", preview.title);
  write_member(writer, "description", preview.description);
  write_member(writer, "siteName", preview.site_name);
  write_member(writer, "imageUrl", preview.image_url);
  write_member(writer, "imageWidth", preview.image_width);
  write_member(writer, "imageHeight", preview.image_height);
  writer.end_object();
}

}  // namespace halvorsine::records
