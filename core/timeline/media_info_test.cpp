/*
 * These tests feed Matrix message contents, written as JSON, to the media readers and check the
 * record that comes back. Most checks go through the record's JSON form: it is written with the
 * JSON writer, parsed again and looked up by JSON pointer, so field names and nulls are covered
 * along with the values. The sticker test reads the record directly. The received content is a
 * separate argument from the content, and its absence stands for a local echo.
 */
#include "core/timeline/media_info.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"

namespace halvorsine::timeline {
namespace {

using nlohmann::json;

json written(const std::optional<records::MediaInfo>& media) {
  // No media becomes JSON null. A pointer lookup in null throws, so a row whose content has no
  // source fails loudly and doesn't pass as a null field.
  if (!media)
    return nullptr;
  std::string text;
  records::JsonWriter writer(text);
  write_json(writer, *media);
  return json::parse(text);
}

json image(json extra = json::object()) {
  // Keys in `extra` replace the defaults whole: passing a "body" and a "filename" keeps the url
  // but turns "cat.png" into the given body.
  json content = {{"msgtype", "m.image"}, {"body", "cat.png"}, {"url", "mxc://s/cat"}};
  content.update(extra);
  return content;
}

// One field of the media of `content`, with `raw` as the received content.
json field(const json& content, const json& raw, const char* pointer) {
  return written(media_info_from_content(content, raw.is_null() ? nullptr : &raw))
      .at(json::json_pointer(pointer));
}

TEST(MediaInfo, FieldsFromTheContentAndTheReceivedFlags) {
  struct Case {
    const char* what;
    json content;
    json raw;  // null: a local echo
    const char* pointer;
    json expected;
  };
  const json with_caption = image({{"filename", "cat.png"}, {"body", "My cat"}});
  // A null `expected` means the field is written as null, since a missing key would throw. The
  // waveform row shows both limits: 2000 is capped to 1024 and the text element is dropped. A
  // stable spoiler of 1 gives false even beside an unstable true, while an `is_animated` that is
  // text leaves the decision to the mimetype.
  const std::vector<Case> cases = {
      {"body as file name", image(), nullptr, "/filename", "cat.png"},
      {"no caption", image(), nullptr, "/caption", nullptr},
      {"caption", with_caption, nullptr, "/caption", "My cat"},
      {"file name", with_caption, nullptr, "/filename", "cat.png"},
      {"encrypted source",
       {{"body", "x"}, {"file", {{"url", "mxc://s/e"}}}},
       nullptr,
       "/source",
       {{"file", {{"url", "mxc://s/e"}}}}},
      {"thumbnail",
       image({{"info", {{"thumbnail_url", "mxc://s/t"}}}}),
       nullptr,
       "/thumbnailSource",
       {{"url", "mxc://s/t"}}},
      {"sizes", image({{"info", {{"w", 10}, {"h", 2.5}, {"size", -1}}}}), nullptr, "/width", 10},
      {"fractional height", image({{"info", {{"h", 2.5}}}}), nullptr, "/height", nullptr},
      {"spoiler as text", image(), {{"m.spoiler", "true"}}, "/spoiler", true},
      {"spoiler as number",
       image(),
       {{"m.spoiler", 1}, {kUnstableSpoilerKey, true}},
       "/spoiler",
       false},
      {"unstable spoiler", image(), {{kUnstableSpoilerKey, true}}, "/spoiler", true},
      {"empty spoiler reason", image(), {{"m.spoiler.reason", ""}}, "/spoilerReason", nullptr},
      {"voice", image(), {{"org.matrix.msc3245.voice", json::object()}}, "/voice", true},
      {"waveform",
       image(),
       {{"org.matrix.msc1767.audio", {{"waveform", {0, 500, 2000, "x"}}}}},
       "/waveform",
       {0, 500, 1024}},
      {"duration fallback",
       image(),
       {{"org.matrix.msc1767.audio", {{"duration", 300}}}},
       "/durationMs",
       300},
      {"animated flag wins",
       image({{"info", {{"mimetype", "image/gif"}}}}),
       {{"info", {{"is_animated", false}, {"mimetype", "image/gif"}}}},
       "/isAnimated",
       false},
      {"animated text is undecided",
       image({{"info", {{"mimetype", "image/gif"}}}}),
       {{"info", {{"is_animated", "false"}}}},
       "/isAnimated",
       true},
      {"animated by type", image({{"info", {{"mimetype", "IMAGE/GIF"}}}}), json::object(),
       "/isAnimated", true},
      {"local echo flags", image({{"info", {{"mimetype", "image/gif"}}}}), nullptr, "/isAnimated",
       false},
      {"blurhash", image(), {{"info", {{"blurhash", "LKO2"}}}}, "/blurhash", "LKO2"},
  };
  // EXPECT keeps the loop going after a failure, and `what` tells which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(field(c.content, c.raw, c.pointer), c.expected) << c.what;
}

TEST(MediaInfo, CaptionHtmlIsSanitisedAndNeedsACaption) {
  const json with_caption = image({{"filename", "cat.png"}, {"body", "My cat"}});
  json raw = with_caption;
  raw["format"] = "org.matrix.custom.html";
  raw["formatted_body"] = "<em>My</em> cat<img src=\"https://evil.example/x.png\">";
  const std::string html = field(with_caption, raw, "/captionHtml");
  // Only the start is compared, so the test doesn't depend on what is left in place of the image.
  EXPECT_TRUE(html.starts_with("<em>My</em> cat")) << html;
  EXPECT_EQ(html.find("evil"), std::string::npos) << html;
  // Without a "filename" the body is the file name and not a caption, so its HTML is dropped too.
  json no_caption = image();
  no_caption["format"] = "org.matrix.custom.html";
  no_caption["formatted_body"] = "<em>x</em>";
  EXPECT_EQ(field(image(), no_caption, "/captionHtml"), nullptr);
}

TEST(MediaInfo, NoSourceNoMedia) {
  EXPECT_FALSE(media_info_from_content({{"msgtype", "m.file"}, {"body", "x"}}, nullptr));
  EXPECT_FALSE(sticker_media_info({{"body", "x"}}, nullptr));
  const auto sticker = sticker_media_info(
      {{"body", "wave"}, {"url", "mxc://s/w"}, {"info", {{"mimetype", "image/webp"}, {"w", 64}}}},
      nullptr);
  // ASSERT stops here on an empty result, because the lines below dereference it.
  ASSERT_TRUE(sticker);
  EXPECT_EQ(sticker->filename, "wave");
  // A webp sticker counts as animated even with no received content, unlike the image/gif local
  // echo in the table above.
  EXPECT_TRUE(sticker->is_animated);
  EXPECT_EQ(sticker->width, 64u);
}

}  // namespace
}  // namespace halvorsine::timeline
