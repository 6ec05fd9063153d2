// The sign-in, room and attachment parameter records: members, kinds and defaults.

#include <gtest/gtest.h>

#include "core/records/app_info.hpp"
#include "core/records/attachment_options.hpp"
#include "core/records/create_room_options.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/reader_test_support.hpp"
#include "core/records/room_filter.hpp"
#include "core/records/session_reader.hpp"
#include "core/records/store_config.hpp"
#include "core/records/uploaded_file.hpp"
#include "core/records/widget_reader.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_failures;
using testing::failure_of;
using testing::FailureCase;
using testing::json;
using testing::read_ok;

TEST(ParameterRecords, AppInfoOptionalMembers) {
  // An optional member reads as empty both when its key is absent and when its array element is
  // null. The array form still needs the full five elements: two of them are a failure in
  // FailureTexts.
  const AppInfo two{"Halvorsine", "https://h.example", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(read_ok<decode_app_info>(R"({"name":"Halvorsine","clientUri":"https://h.example"})"),
            two);
  EXPECT_EQ(read_ok<decode_app_info>(R"(["Halvorsine","https://h.example",null,null,null])"), two);
  // Five different letters, so that two members swapped in the positional order would show.
  EXPECT_EQ(read_ok<decode_app_info>(R"(["n","c","l","p","t"])"),
            (AppInfo{"n", "c", "l", "p", "t"}));
}

TEST(ParameterRecords, SessionAsTheWriterLeavesIt) {
  // The two optional members are absent from the text and must read as empty, not as empty
  // strings.
  const Session session{"https://hs", "@u:hs", "DEV", "tok", std::nullopt, std::nullopt};
  EXPECT_EQ(
      read_ok<decode_session>(
          R"({"homeserverUrl":"https://hs","userId":"@u:hs","deviceId":"DEV","accessToken":"tok"})"),
      session);
  // Unlike AppInfo, a session may leave its two optional members off the end of the array. Four
  // elements are enough, three are not.
  EXPECT_EQ(read_ok<decode_session>(R"(["https://hs","@u:hs","DEV","tok"])"), session);
  const auto full = read_ok<decode_session>(R"(["https://hs","@u:hs","DEV","tok","ref","cid"])");
  EXPECT_EQ(full.refresh_token, "ref");
  EXPECT_EQ(full.oauth_client_id, "cid");
}

TEST(ParameterRecords, RoomFilterDefaults) {
  // Without the key the kind falls back to kAll. That covers absence and not null: `{"kind":null}`
  // is a failure in FailureTexts.
  EXPECT_EQ(read_ok<decode_room_filter>(R"({"query":"lobby"})"),
            (RoomFilter{RoomKind::kAll, std::nullopt, "lobby"}));
  // The kind inside a record takes the same single-key object form as a kind read on its own.
  EXPECT_EQ(read_ok<decode_room_filter>(R"({"kind":{"invites":null},"spaceId":"!s"})"),
            (RoomFilter{RoomKind::kInvites, "!s", std::nullopt}));
  EXPECT_EQ(read_ok<decode_room_filter>(R"(["people",null,"q"])"),
            (RoomFilter{RoomKind::kPeople, std::nullopt, "q"}));
}

TEST(ParameterRecords, CreateRoomOptions) {
  // `encrypted` has three states: no value, false and true. Null reads as no value, so it must not
  // turn into false.
  const auto space = read_ok<decode_create_room_options>(R"({"isSpace":true,"encrypted":null})");
  EXPECT_TRUE(space.is_space);
  EXPECT_FALSE(space.encrypted.has_value());
  EXPECT_EQ(read_ok<decode_create_room_options>("{}"), CreateRoomOptions{});

  // Fifteen elements, one for each member in positional order. Neighbours of the same type get
  // different values where possible, so a shifted position fails one of the checks below.
  const auto all = read_ok<decode_create_room_options>(
      R"(["Name","Topic",true,"alias",false,true,"!parent",["@a:x"],false,true,"knock",["@b:x"],"11",{"users":{}},[{"type":"m.room.avatar"},null]])");
  EXPECT_EQ(all.name, "Name");
  EXPECT_EQ(all.topic, "Topic");
  EXPECT_TRUE(all.is_public);
  EXPECT_EQ(all.alias, "alias");
  EXPECT_FALSE(all.is_space);
  EXPECT_TRUE(all.is_voice);
  EXPECT_EQ(all.parent_space_id, "!parent");
  EXPECT_EQ(all.invite, std::vector<std::string>{"@a:x"});
  // Compared with false instead of tested with EXPECT_FALSE, because an empty optional would pass
  // that test as well. Here the value has to be present and false.
  EXPECT_EQ(all.encrypted, false);
  EXPECT_EQ(all.federate, true);
  EXPECT_EQ(all.access, "knock");
  EXPECT_EQ(all.founders, std::vector<std::string>{"@b:x"});
  EXPECT_EQ(all.room_version, "11");
  // Stops the test before the next line opens an empty optional. There the first star opens the
  // optional and the second reaches the JSON value that its content holds.
  ASSERT_TRUE(all.power_levels.has_value());
  EXPECT_EQ(**all.power_levels, json(R"({"users":{}})"));
  // The size is asserted first, since the checks below index elements 0 and 1.
  ASSERT_EQ(all.initial_state.size(), 2u);
  EXPECT_EQ(*all.initial_state[0], json(R"({"type":"m.room.avatar"})"));
  // A null in the list stays an element of its own, holding JSON null, and is not dropped.
  EXPECT_TRUE(all.initial_state[1]->is_null());
}

TEST(ParameterRecords, MentionsInputDefaults) {
  EXPECT_EQ(read_ok<decode_mentions_input>("{}"), MentionsInput{});
  EXPECT_EQ(read_ok<decode_mentions_input>("[]"), MentionsInput{});
  // The outer brackets are the record and the inner ones its first member, the user ids. The
  // missing second element leaves `room` at false.
  EXPECT_EQ(read_ok<decode_mentions_input>(R"([["@a:x"]])"), (MentionsInput{{"@a:x"}, false}));
  EXPECT_EQ(read_ok<decode_mentions_input>(R"({"room":true})"), (MentionsInput{{}, true}));
}

TEST(ParameterRecords, AttachmentOptionsDefaultsAndNesting) {
  EXPECT_EQ(read_ok<decode_attachment_options>("{}"), AttachmentOptions{});
  EXPECT_EQ(read_ok<decode_attachment_options>("[]"), AttachmentOptions{});
  // For these optional members null means the same as an absent key.
  EXPECT_EQ(read_ok<decode_attachment_options>(R"({"thumbnail":null,"width":null})"),
            AttachmentOptions{});

  // One array of fifteen elements, split over two raw literals that join. Nested records may use
  // either form whatever the outer one is: here the thumbnail and the mentions are objects inside
  // an array. The waveform holds 0 and 65535, the two ends of the 16-bit range, and 65536 is
  // refused in FailureTexts.
  const auto options = read_ok<decode_attachment_options>(
      R"(["a.ogg","audio/ogg","cap",null,null,true,"why",true,1500,[0,65535],"$r",)"
      R"({"data":[1,2],"mimetype":"image/png","width":4,"height":3},false,"<b>cap</b>",{"userIds":["@a:x"]}])");
  EXPECT_EQ(options.filename, "a.ogg");
  EXPECT_EQ(options.mimetype, "audio/ogg");
  EXPECT_EQ(options.caption, "cap");
  EXPECT_TRUE(options.spoiler);
  EXPECT_EQ(options.spoiler_reason, "why");
  EXPECT_TRUE(options.voice);
  EXPECT_EQ(options.duration_ms, 1500u);
  EXPECT_EQ(options.waveform, (std::vector<std::uint16_t>{0, 65535}));
  EXPECT_EQ(options.reply_to, "$r");
  EXPECT_EQ(options.thumbnail, (AttachmentThumbnail{{1, 2}, "image/png", 4, 3}));
  EXPECT_EQ(options.caption_html, "<b>cap</b>");
  // The nested mentions name just the user ids, so `room` takes its default inside the nested
  // record too.
  EXPECT_EQ(options.mentions, (MentionsInput{{"@a:x"}, false}));
}

TEST(ParameterRecords, UploadedFileTakesFourToSeventeenElements) {
  // The shortest accepted array. The thirteen members after the fourth element have defaults, of
  // which an optional one and a boolean are checked.
  const auto four = read_ok<decode_uploaded_file>(R"(["mxc://s/m",1024,"a.png","image/png"])");
  EXPECT_EQ(*four.source, "mxc://s/m");
  EXPECT_EQ(four.size, 1024u);
  EXPECT_EQ(four.filename, "a.png");
  EXPECT_EQ(four.mimetype, "image/png");
  EXPECT_FALSE(four.thumbnail.has_value());
  EXPECT_FALSE(four.spoiler);

  // All seventeen elements are given. The source is an object this time, and the thumbnail is an
  // array whose size comes last: 64 and 48 are the width and height, 99 is the size.
  const auto all = read_ok<decode_uploaded_file>(
      R"([{"url":"mxc://s/m"},1,"f","video/mp4","c","<i>c</i>",640,480,9000,true,"r",false,[7],)"
      R"(true,["mxc://s/t","image/jpeg",64,48,99],{"room":true},"$re"])");
  EXPECT_EQ(all.caption, "c");
  EXPECT_EQ(all.caption_html, "<i>c</i>");
  EXPECT_EQ(all.width, 640u);
  EXPECT_EQ(all.height, 480u);
  EXPECT_EQ(all.duration_ms, 9000u);
  EXPECT_TRUE(all.spoiler);
  EXPECT_EQ(all.spoiler_reason, "r");
  EXPECT_FALSE(all.voice);
  EXPECT_EQ(all.waveform, std::vector<std::uint16_t>{7});
  EXPECT_TRUE(all.is_animated);
  // The lines below reach through the optional, so an empty one has to end the test here.
  ASSERT_TRUE(all.thumbnail.has_value());
  EXPECT_EQ(all.thumbnail->size, 99u);
  EXPECT_EQ(all.thumbnail->width, 64u);
  EXPECT_EQ(all.mentions, (MentionsInput{{}, true}));
  EXPECT_EQ(all.reply_to, "$re");

  // The source is carried unchecked, whatever JSON it is.
  EXPECT_TRUE(read_ok<decode_uploaded_file>(R"([null,1,"f","t"])").source->is_null());
  // A bare number is kept as a number and is neither refused nor turned into text.
  EXPECT_EQ(*read_ok<decode_uploaded_file>(R"([5,1,"f","t"])").source, 5);
}

TEST(ParameterRecords, FailureTexts) {
  // A short array reports the record's full member count even if fewer would do: three elements
  // for an uploaded file fail with "17 elements", although four are accepted. A long one reports
  // "fewer elements in array". Null fails for a member that has a default but is not optional,
  // such as `invite`. For numbers, the right kind out of range is an invalid value (65536 for u16,
  // -1 for u32), while 1.5 is an invalid type. The nested cases show that the text carries no path
  // to the member, so it reads the same as for the record alone.
  static constexpr FailureCase kCases[] = {
      {failure_of<decode_app_info>, R"(["n","c"])",
       "invalid length 2, expected struct AppInfo with 5 elements"},
      {failure_of<decode_app_info>, R"({"clientUri":"c"})", "missing field `name`"},
      {failure_of<decode_store_config>, R"({"location":"a","excludeInsecureDevices":null})",
       "invalid type: null, expected a boolean"},
      {failure_of<decode_session>, R"(["h","u","d"])",
       "invalid length 3, expected struct Session with 6 elements"},
      {failure_of<decode_room_filter>, R"({"kind":null})",
       "invalid type: null, expected string or map"},
      {failure_of<decode_create_room_options>, R"({"invite":null})",
       "invalid type: null, expected a sequence"},
      {failure_of<decode_create_room_options>, R"({"invite":["@a:x",1]})",
       "invalid type: integer `1`, expected a string"},
      {failure_of<decode_widget>, R"({"id":"w","kind":"k","url":"u"})", "missing field `data`"},
      {failure_of<decode_widget>, R"(["w","k",null,"u",null])",
       "invalid length 5, expected struct Widget with 6 elements"},
      {failure_of<decode_mentions_input>, R"([[],false,1])",
       "invalid length 3, expected fewer elements in array"},
      {failure_of<decode_mentions_input>, "null",
       "invalid type: null, expected struct MentionsInput"},
      {failure_of<decode_attachment_options>, R"({"waveform":[1,65536]})",
       "invalid value: integer `65536`, expected u16"},
      {failure_of<decode_attachment_options>, R"({"waveform":[1.5]})",
       "invalid type: floating point `1.5`, expected u16"},
      {failure_of<decode_attachment_options>, R"({"width":-1})",
       "invalid value: integer `-1`, expected u32"},
      // A nested record's failure comes out unchanged.
      {failure_of<decode_attachment_options>,
       R"({"thumbnail":{"data":[],"mimetype":"image/png","width":null,"height":1}})",
       "invalid type: null, expected u32"},
      {failure_of<decode_attachment_options>,
       R"({"thumbnail":{"mimetype":"m","width":1,"height":1}})", "missing field `data`"},
      {failure_of<decode_attachment_options>, R"({"thumbnail":[[],"m",1]})",
       "invalid length 3, expected struct AttachmentThumbnail with 4 elements"},
      {failure_of<decode_attachment_options>, R"({"mentions":{"room":"yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {failure_of<decode_attachment_options>, R"("x")",
       "invalid type: string \"x\", expected struct AttachmentOptions"},
      {failure_of<decode_uploaded_file>, R"(["s",1,"f"])",
       "invalid length 3, expected struct UploadedFile with 17 elements"},
      {failure_of<decode_uploaded_file>,
       R"(["s",1,"f","t",null,null,null,null,null,false,null,false,null,false,null,null,null,1])",
       "invalid length 18, expected fewer elements in array"},
      {failure_of<decode_uploaded_file>, "null",
       "invalid type: null, expected struct UploadedFile"},
      {failure_of<decode_uploaded_file>, R"({"source":"s","size":1,"filename":"f"})",
       "missing field `mimetype`"},
      {failure_of<decode_uploaded_file>,
       R"({"source":"s","size":1,"filename":"f","mimetype":"t","thumbnail":["s","t"]})",
       "invalid length 2, expected struct UploadedThumbnail with 5 elements"},
      {failure_of<decode_uploaded_thumbnail>,
       R"({"source":"s","mimetype":"t","width":1,"height":1})", "missing field `size`"},
  };
  expect_failures(kCases);
}

}  // namespace
}  // namespace halvorsine::records
