/*
 * Compares built message contents with literal JSON for both roads of sending a file, then covers
 * the media source check and the poll contents. Uploaded files are compared as whole documents, so
 * a key that should be absent fails the test as surely as a wrong value. The one-step test checks
 * selected keys where that road differs: spoilers on audio, filtered mentions and the svg type.
 * Inputs are deliberately awkward, with blank captions, upper-case MIME types and competing
 * sources, to pin down which value wins.
 */
#include "core/sending/media_message_content.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sending/poll_content.hpp"

namespace halvorsine::sending {
namespace {

using nlohmann::json;

// A minimal upload with a plain `url` source; each test sets just the fields its case is about.
records::UploadedFile uploaded(std::string mimetype) {
  records::UploadedFile file;
  file.source = json{{"url", "mxc://hs/file"}};
  file.size = 1234;
  file.filename = "name.bin";
  file.mimetype = std::move(mimetype);
  return file;
}

TEST(MediaMessageContent, UploadedFileContents) {
  auto voice = uploaded("audio/ogg");
  voice.voice = true;
  voice.duration_ms = 3000;
  voice.waveform = std::vector<std::uint16_t>{0, 512, 1024};
  voice.caption = "  ";  // blank: the file name is the body
  // The ids are unsorted and one is no user id, so sorting or filtering on this road would show up
  // in the comparison.
  voice.mentions = records::MentionsInput{{"@b:hs", "not-a-user", "@a:hs"}, true};

  auto image = uploaded("IMAGE/PNG");
  image.width = 10;
  image.height = 20;
  image.duration_ms = 99;  // no duration on an image
  image.spoiler = true;
  image.spoiler_reason = "plot";
  image.caption = "look *here*";
  image.caption_html = " ";  // blank: the Markdown rendering stands in
  // The source offers both `url` and `file` to prove that `url` wins for thumbnails. The numbers
  // 5, 6 and 7 come out as `w`, `h` and `size`.
  image.thumbnail = records::UploadedThumbnail{
      json{{"url", "mxc://hs/t"}, {"file", {{"url", "mxc://hs/tf"}}}}, "image/jpeg", 5, 6, 7};

  auto svg = uploaded("image/svg+xml");
  // The width must not reach the info block, since an svg on this road is "m.file" and dimensions
  // go with images and videos.
  svg.width = 10;
  svg.spoiler = true;  // an svg goes as a file: no spoiler keys on this road
  // Both kinds of source are present, and here `file` must win, unlike for the thumbnail above.
  svg.source = json{{"file", {{"url", "mxc://hs/e"}}}, {"url", "mxc://hs/plain"}};

  struct Case {
    const char* name;
    records::UploadedFile file;
    json expected;
  };
  const Case cases[] = {
      {"voice message: integers as given, mentions unchanged",
       voice,
       {{"msgtype", "m.audio"},
        {"body", "name.bin"},
        {"filename", "name.bin"},
        {"info", {{"mimetype", "audio/ogg"}, {"size", 1234}, {"duration", 3000}}},
        {"url", "mxc://hs/file"},
        {"org.matrix.msc1767.text", "name.bin"},
        {"org.matrix.msc1767.file",
         {{"url", "mxc://hs/file"},
          {"name", "name.bin"},
          {"mimetype", "audio/ogg"},
          {"size", 1234}}},
        {"org.matrix.msc1767.audio", {{"duration", 3000}, {"waveform", {0, 512, 1024}}}},
        {"org.matrix.msc3245.voice", json::object()},
        {"m.mentions", {{"user_ids", {"@b:hs", "not-a-user", "@a:hs"}}, {"room", true}}}}},
      {"image with spoiler, Markdown caption and a thumbnail whose url wins",
       image,
       {{"msgtype", "m.image"},
        {"body", "look *here*"},
        {"filename", "name.bin"},
        {"format", "org.matrix.custom.html"},
        {"formatted_body", "look <em>here</em>"},
        {"info",
         {{"mimetype", "IMAGE/PNG"},
          {"size", 1234},
          {"w", 10},
          {"h", 20},
          {"is_animated", false},
          {"thumbnail_info", {{"mimetype", "image/jpeg"}, {"w", 5}, {"h", 6}, {"size", 7}}},
          {"thumbnail_url", "mxc://hs/t"}}},
        {"url", "mxc://hs/file"},
        {"m.spoiler", true},
        {"town.robin.msc4193.spoiler", true},
        {"m.spoiler.reason", "plot"},
        {"town.robin.msc4193.spoiler.reason", "plot"}}},
      {"svg as a file, encrypted file winning over url",
       svg,
       {{"msgtype", "m.file"},
        {"body", "name.bin"},
        {"filename", "name.bin"},
        {"info", {{"mimetype", "image/svg+xml"}, {"size", 1234}}},
        {"file", {{"url", "mxc://hs/e"}}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uploaded_file_content(c.file), c.expected) << c.name;
}

TEST(MediaMessageContent, OneStepMarksEveryFileAndChecksMentions) {
  records::AttachmentOptions audio;
  audio.filename = "song.mp3";
  audio.mimetype = "audio/mpeg";
  audio.spoiler = true;
  // An empty reason leaves the spoiler flag set but writes no reason key.
  audio.spoiler_reason = "";
  // One step checks mentions: "nobody" is dropped, the repeated "@b:hs" is kept once and the
  // result is sorted, giving "@a:hs", "@b:hs". A false `room` adds no key.
  audio.mentions = records::MentionsInput{{"@b:hs", "nobody", "@a:hs", "@b:hs"}, false};
  const auto content = attachment_content(audio, 5, json{{"url", "mxc://hs/s"}}, std::nullopt);
  EXPECT_EQ(content["msgtype"], "m.audio");
  EXPECT_EQ(content["m.spoiler"], true);
  EXPECT_FALSE(content.contains("m.spoiler.reason"));
  EXPECT_EQ(content["m.mentions"], json({{"user_ids", {"@a:hs", "@b:hs"}}}));

  records::AttachmentOptions svg;
  svg.mimetype = "image/svg+xml";
  EXPECT_EQ(attachment_content(svg, 5, json{{"url", "mxc://hs/s"}}, std::nullopt)["msgtype"],
            "m.image");
}

TEST(MediaMessageContent, MediaMustLieOnAHomeserver) {
  // A complete encrypted-file record, from which the last case removes one required member.
  const json record = {{"url", "mxc://hs/e"},
                       {"key", {{"k", "abc"}}},
                       {"iv", "iv"},
                       {"hashes", {{"sha256", "h"}}},
                       {"v", "v2"}};
  EXPECT_TRUE(check_media_source({{"url", "mxc://hs/a"}}));
  EXPECT_TRUE(check_media_source({{"file", record}}));
  EXPECT_FALSE(check_media_source({{"url", "https://elsewhere.example/a.png"}}));
  EXPECT_FALSE(check_media_source(json::object()));
  // Erasing from a copy leaves the address valid, so the refusal can come from nothing but the
  // absent key.
  json keyless = record;
  keyless.erase("key");
  EXPECT_FALSE(check_media_source({{"file", keyless}}));
}

TEST(PollContent, StartVoteAndEnd) {
  // Question and answers are trimmed, and blank answers are dropped before ids are given out, so
  // "No", third in the input, becomes "a1". A selection limit of 0 is raised to 1.
  const auto start = poll_start_content(" Lunch? ", {"  Yes ", "", "No"}, 0, false);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(*start, json::parse(R"({
    "org.matrix.msc1767.text": null,
    "org.matrix.msc3381.poll.start": {
      "question": {"org.matrix.msc1767.text": "Lunch?"},
      "kind": "org.matrix.msc3381.poll.disclosed",
      "max_selections": 1,
      "answers": [{"id": "a0", "org.matrix.msc1767.text": "Yes"},
                  {"id": "a1", "org.matrix.msc1767.text": "No"}]}})"));
  const auto secret = poll_start_content("q", {"a", "b"}, 5, true);
  EXPECT_EQ((*secret)[kPollStartType]["kind"], "org.matrix.msc3381.poll.undisclosed");
  // The limit is not lowered to the number of answers: 5 stays 5 with two of them.
  EXPECT_EQ((*secret)[kPollStartType]["max_selections"], 5);

  // Blank answers don't count, so two of them leave none and the poll is refused.
  EXPECT_EQ(poll_start_content("q", {" ", ""}, 1, false).error(), "not enough values");
  // Twenty answers are the most accepted and the twenty-first is refused; repeated texts count
  // separately and are allowed.
  EXPECT_TRUE(poll_start_content("q", std::vector<std::string>(20, "x"), 1, false).has_value());
  EXPECT_EQ(poll_start_content("q", std::vector<std::string>(21, "x"), 1, false).error(),
            "too many values");

  // A vote for nothing is still a valid response and carries an empty list of answers.
  EXPECT_EQ(poll_response_content("$p", {}), json::parse(R"({
    "org.matrix.msc3381.poll.response": {"answers": []},
    "m.relates_to": {"rel_type": "m.reference", "event_id": "$p"}})"));
  EXPECT_EQ(poll_end_content("$p"), json::parse(R"({
    "org.matrix.msc1767.text": "The poll has ended",
    "org.matrix.msc3381.poll.end": {},
    "m.relates_to": {"rel_type": "m.reference", "event_id": "$p"}})"));
}

}  // namespace
}  // namespace halvorsine::sending
