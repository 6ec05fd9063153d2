/*
 * Filters JSON into plain lists: an entry that fails a check is skipped without an error, so one
 * malformed image or event does not cost the caller the others.
 */
#include "core/emoji/pack_collections.hpp"

#include "core/rpc/objects.hpp"

namespace halvorsine::emoji {

std::vector<records::PackImage> collect_pack_images(const records::JsonValue& images,
                                                    const records::JsonValue* pack_usage) {
  std::vector<records::PackImage> collected;
  if (!images.is_object())
    return collected;
  for (const auto& [shortcode, image] : images.items()) {
    // The image's own checks are in parse_pack_image; an empty result means the image is left out.
    if (auto parsed = rpc::parse_pack_image(pack_usage, shortcode, image))
      collected.push_back(std::move(*parsed));
  }
  return collected;
}

std::vector<std::string> collect_canonical_parents(const std::vector<records::JsonValue>& events,
                                                   std::string_view event_type) {
  std::vector<std::string> parents;
  for (const auto& event : events) {
    if (!rpc::raw_event_has_type(event_type, event))
      continue;
    const auto content = event.find("content");
    if (content == event.end() || !content->is_object())
      continue;
    const auto canonical = content->find("canonical");
    // The type is tested before the value is read, so the string "true" is passed over and not
    // converted.
    if (canonical == content->end() || !canonical->is_boolean() || !canonical->get<bool>())
      continue;
    // A parent is named only by its state key, so an event without one has nothing to add.
    if (auto key = rpc::raw_state_key(event))
      parents.push_back(std::move(*key));
  }
  return parents;
}

}  // namespace halvorsine::emoji
