#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One image of an emoji and sticker pack.
struct PackImage {
  std::string shortcode{};
  std::string url{};
  // The image's description.
  std::optional<std::string> body{};
  // The image may be used as an emoji, as a sticker, or both.
  bool emoticon = false;
  bool sticker = false;
};

// One image pack: the user's own, or one of a room.
struct EmojiPack {
  std::string id{};
  std::string name{};
  std::optional<std::string> avatar_url{};
  // Absent for the user's own pack.
  std::optional<std::string> room_id{};
  std::vector<PackImage> images{};
};

void write_json(JsonWriter& writer, const PackImage& image);
void write_json(JsonWriter& writer, const EmojiPack& pack);

}  // namespace halvorsine::records
