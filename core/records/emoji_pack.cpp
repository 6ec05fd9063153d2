/*
 * Serializes image packs as nested JSON: a pack object carries its images under `images`, and the
 * overload for a single image gives the form of each element.
 */
#include "core/records/emoji_pack.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// `emoticon` and `sticker` are independent flags, so both are written rather than one kind.
void write_json(JsonWriter& writer, const PackImage& image) {
  writer.begin_object();
  write_member(writer, "shortcode", image.shortcode);
  write_member(writer, "url", image.url);
  write_member(writer, "body", image.body);
  write_member(writer, "emoticon", image.emoticon);
  write_member(writer, "sticker", image.sticker);
  writer.end_object();
}

void write_json(JsonWriter& writer, const EmojiPack& pack) {
  writer.begin_object();
  write_member(writer, "id", pack.id);
  write_member(writer, "name", pack.name);
  write_member(writer, "avatarUrl", pack.avatar_url);
  write_member(writer, "roomId", pack.room_id);
  write_member(writer, "images", pack.images);
  writer.end_object();
}

}  // namespace halvorsine::records
