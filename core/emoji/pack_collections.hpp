#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/emoji_pack.hpp"
#include "core/records/json_value.hpp"

// The lists that image packs are read into, each a single pass over its input that keeps the
// input's order and skips what does not pass.
namespace halvorsine::emoji {

// The images of a pack's `images` object that have a string `mxc://` url, in ascending
// shortcode order; `pack_usage` is the pack's usage list (null when it has none), which an
// image without a usage array of its own takes.
std::vector<records::PackImage> collect_pack_images(const records::JsonValue& images,
                                                    const records::JsonValue* pack_usage);

// The state keys of the events of `event_type` whose `content.canonical` is the boolean true:
// with "m.space.parent", the canonical parent spaces of a room, in event order.
std::vector<std::string> collect_canonical_parents(const std::vector<records::JsonValue>& events,
                                                   std::string_view event_type);

}  // namespace halvorsine::emoji
