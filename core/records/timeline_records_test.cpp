// Writer tests of timeline entries, their content and the raw event source.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "core/records/entry_content.hpp"
#include "core/records/event_source.hpp"
#include "core/records/timeline_entry.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;
using C = EntryContent;

// Sets just the source and the file name and leaves the rest at its defaults, so that `kBareMedia`
// can show how unset members are written. The source is a JSON string here, while `full_media`
// uses an object for the same member.
MediaInfo bare_media() {
  return {.source = JsonValue("mxc://s/file"), .filename = "report.pdf"};
}

// Unset members keep their keys: an optional value becomes `null` and a flag becomes `false`. The
// adjacent literals join into one text without spaces or line breaks, so the commas at the ends of
// the pieces belong to the JSON. A new media member needs its key here and in `kFullMedia`, at the
// place where the writer puts it.
constexpr const char* kBareMedia =
    R"({"source":"mxc://s/file","thumbnailSource":null,"filename":"report.pdf","caption":null,)"
    R"("mimetype":null,"size":null,"width":null,"height":null,"durationMs":null,)"
    R"("spoiler":false,"spoilerReason":null,"voice":false,"waveform":null,"blurhash":null,)"
    R"("isAnimated":false,"captionHtml":null})";

// Gives a value to each member that `bare_media` leaves out. Width and height are 0 on purpose: an
// optional that holds 0 must come out as `0`, while an empty one comes out as `null`. The waveform
// runs from 0 to 65535, the whole range of its 16-bit samples. The designators have to stay in the
// order in which the fields are declared.
MediaInfo full_media() {
  return {.source = JsonValue::parse(R"({"url":"mxc://s/enc","v":"v2","iv":"AA"})"),
          .thumbnail_source = JsonValue("mxc://s/thumb"),
          .filename = "voice.ogg",
          .caption = "hello",
          .mimetype = "audio/ogg",
          .size = 1024,
          .width = 0,
          .height = 0,
          .duration_ms = 2500,
          .spoiler = true,
          .spoiler_reason = "plot",
          .voice = true,
          .waveform = std::vector<std::uint16_t>{0, 512, 65535},
          .blurhash = "LEHV6n",
          .is_animated = true,
          .caption_html = "<b>hello</b>"};
}

// Keys of the encrypted source come out sorted, whatever order they were parsed in.
constexpr const char* kFullMedia =
    R"({"source":{"iv":"AA","url":"mxc://s/enc","v":"v2"},"thumbnailSource":"mxc://s/thumb",)"
    R"("filename":"voice.ogg","caption":"hello","mimetype":"audio/ogg","size":1024,"width":0,)"
    R"("height":0,"durationMs":2500,"spoiler":true,"spoilerReason":"plot","voice":true,)"
    R"("waveform":[0,512,65535],"blurhash":"LEHV6n","isAnimated":true,)"
    R"("captionHtml":"<b>hello</b>"})";

// Builds the expected text of a content variant whose one member is its media. `media` goes in
// without quotes because it is JSON already, and `tag` goes in without escaping, so it must be a
// plain word. For `image` and a media text M the result is `{"type":"image","media":M}`.
std::string with_media(const std::string& tag, const std::string& media) {
  return R"({"type":")" + tag + R"(","media":)" + media + "}";
}

// Covers the two records that content variants nest, each written on its own without a tag. The
// tests of the variants can then reuse the same media texts, and a failure here points to the
// record and not to the variant around it.
TEST(TimelineRecordsTest, MediaInfoAndPolls) {
  // An unset poll shows another convention than unset media: its counts are written as `0` and its
  // lists as `[]`, not as `null`. In the full poll `my_votes` refers to an answer by its `id`, so
  // `a` means Pizza, and the answers keep the order in which they were given, including the one
  // with 0 votes.
  expect_golden({
      golden("media without optional values", bare_media(), kBareMedia),
      golden("media with all", full_media(), kFullMedia),
      golden("poll without answers", PollView{.question = "?"},
             R"({"question":"?","undisclosed":false,"maxSelections":0,"answers":[],)"
             R"("myVotes":[],"totalVotes":0,"ended":false})"),
      golden("poll with all",
             PollView{.question = "Lunch?",
                      .undisclosed = true,
                      .max_selections = 2,
                      .answers = {{.id = "a", .text = "Pizza", .votes = 3},
                                  {.id = "b", .text = "Soup", .votes = 0}},
                      .my_votes = {"a"},
                      .total_votes = 3,
                      .ended = true},
             R"({"question":"Lunch?","undisclosed":true,"maxSelections":2,"answers":[)"
             R"({"id":"a","text":"Pizza","votes":3},{"id":"b","text":"Soup","votes":0}],)"
             R"("myVotes":["a"],"totalVotes":3,"ended":true})"),
  });
}

// Checks the form of timeline content: the tag under `type` comes first, followed by the members
// of the variant. Text, notice, emote, location, membership and state put their members beside the
// tag, while the media variants and the poll nest a whole record under `media` or `poll`.
TEST(TimelineRecordsTest, EntryContentWritesEveryVariantWithItsTagFirst) {
  // Image, video, audio and file carry the same kind of record, so the tag alone tells them apart.
  // A sticker has a `body` between the tag and the media, which is why its text is put together
  // here and not by `with_media`. An empty `state_key` is a real value and stays `""`, whereas a
  // state without previous content gets `null`. `Other` has nothing but its tag.
  expect_golden({
      golden("text without html", C{C::Text{.body = "hi", .html = std::nullopt}},
             R"({"type":"text","body":"hi","html":null})"),
      golden("text with html", C{C::Text{.body = "hi", .html = "<i>hi</i>"}},
             R"({"type":"text","body":"hi","html":"<i>hi</i>"})"),
      golden("notice", C{C::Notice{.body = "n"}}, R"({"type":"notice","body":"n","html":null})"),
      golden("emote", C{C::Emote{.body = "waves", .html = "<b>waves</b>"}},
             R"({"type":"emote","body":"waves","html":"<b>waves</b>"})"),
      golden("image", C{C::Image{bare_media()}}, with_media("image", kBareMedia)),
      golden("video", C{C::Video{bare_media()}}, with_media("video", kBareMedia)),
      golden("audio", C{C::Audio{full_media()}}, with_media("audio", kFullMedia)),
      golden("file", C{C::File{bare_media()}}, with_media("file", kBareMedia)),
      golden("sticker", C{C::Sticker{.body = "cat", .media = bare_media()}},
             R"({"type":"sticker","body":"cat","media":)" + std::string(kBareMedia) + "}"),
      golden("poll", C{C::Poll{PollView{.question = "?", .max_selections = 1}}},
             R"({"type":"poll","poll":{"question":"?","undisclosed":false,"maxSelections":1,)"
             R"("answers":[],"myVotes":[],"totalVotes":0,"ended":false}})"),
      golden("location without description", C{C::Location{.body = "here", .geo_uri = "geo:1,2"}},
             R"({"type":"location","body":"here","geoUri":"geo:1,2","description":null})"),
      golden("location with description",
             C{C::Location{.body = "here", .geo_uri = "geo:1,2", .description = "Office"}},
             R"({"type":"location","body":"here","geoUri":"geo:1,2","description":"Office"})"),
      golden("verificationRequest", C{C::VerificationRequest{.to = "@bob:s"}},
             R"({"type":"verificationRequest","to":"@bob:s"})"),
      golden("redacted by unknown", C{C::Redacted{}}, R"({"type":"redacted","by":null})"),
      golden("redacted by known", C{C::Redacted{.by = "@mod:s"}},
             R"({"type":"redacted","by":"@mod:s"})"),
      golden("unableToDecrypt", C{C::UnableToDecrypt{.reason = "missingMegolmSession"}},
             R"({"type":"unableToDecrypt","reason":"missingMegolmSession"})"),
      golden("membership without details", C{C::Membership{.user_id = "@bob:s"}},
             R"({"type":"membership","userId":"@bob:s","displayName":null,"change":null,)"
             R"("reason":null})"),
      golden("membership with all",
             C{C::Membership{
                 .user_id = "@bob:s", .display_name = "Bob", .change = "banned", .reason = "spam"}},
             R"({"type":"membership","userId":"@bob:s","displayName":"Bob",)"
             R"("change":"banned","reason":"spam"})"),
      golden("profileChange", C{C::ProfileChange{.user_id = "@bob:s"}},
             R"({"type":"profileChange","userId":"@bob:s"})"),
      golden("state without previous content",
             C{C::State{.event_type = "m.room.topic",
                        .state_key = "",
                        .content = JsonValue::parse(R"({"topic":"T"})")}},
             R"({"type":"state","eventType":"m.room.topic","stateKey":"",)"
             R"("content":{"topic":"T"},"prevContent":null})"),
      golden("state with previous content",
             C{C::State{.event_type = "m.room.topic",
                        .state_key = "",
                        .content = JsonValue::parse(R"({"topic":"T"})"),
                        .prev_content = JsonValue::parse(R"({"topic":"S"})")}},
             R"({"type":"state","eventType":"m.room.topic","stateKey":"",)"
             R"("content":{"topic":"T"},"prevContent":{"topic":"S"}})"),
      golden("other", C{C::Other{}}, R"({"type":"other"})"),
  });
}

// A reply preview is tagged under `state`, but the content inside a ready one is still tagged
// under `type`. Both keys therefore occur in one text at different depths, and each union has to
// be written with its own key.
TEST(TimelineRecordsTest, ReplyPreviewUsesTheStateTag) {
  using R = ReplyPreview;
  // The unavailable and pending previews hold just the event ID, so their texts differ in the tag
  // alone. The two ready cases differ in the sender name and in the nested content. The second
  // also shows that a `null` inside the nested content is kept.
  expect_golden({
      golden("ready without sender name",
             R{R::Ready{.event_id = "$e",
                        .sender = "@a:s",
                        .sender_name = std::nullopt,
                        .summary = "hi",
                        .content = C{C::Other{}}}},
             R"({"state":"ready","eventId":"$e","sender":"@a:s","senderName":null,)"
             R"("summary":"hi","content":{"type":"other"}})"),
      golden("ready with all",
             R{R::Ready{.event_id = "$e",
                        .sender = "@a:s",
                        .sender_name = "Alice",
                        .summary = "hi",
                        .content = C{C::Text{.body = "hi", .html = std::nullopt}}}},
             R"({"state":"ready","eventId":"$e","sender":"@a:s","senderName":"Alice",)"
             R"("summary":"hi","content":{"type":"text","body":"hi","html":null}})"),
      golden("unavailable", R{R::Unavailable{.event_id = "$e"}},
             R"({"state":"unavailable","eventId":"$e"})"),
      golden("pending", R{R::Pending{.event_id = "$e"}}, R"({"state":"pending","eventId":"$e"})"),
  });
}

// Entries use a third tag key, `kind`. The full event nests a content tagged by `type` and a reply
// preview tagged by `state`, so this test covers all three keys in one text.
TEST(TimelineRecordsTest, TimelineEntryKinds) {
  using E = TimelineEntry;
  // Has no `event_id`, and its `item_key` begins with `txn:`, whereas the `item_key` of `full`
  // equals its event ID. The timestamp is larger than 4294967295, so it would come out wrong if it
  // passed through a 32-bit integer.
  const E::Event local_echo{.id = "item-1",
                            .item_key = "txn:m123",
                            .sender = "@me:s",
                            .timestamp = 1700000000000,
                            .content = C{C::Other{}}};
  // Sets the members that `local_echo` leaves out. `replies` is the largest 32-bit value and must
  // come out as 4294967295, which a signed 32-bit conversion would turn into -1. The second reader
  // has no timestamp, so that a list element with an unset member is covered as well.
  const E::Event full{
      .id = "item-2",
      .item_key = "$ev",
      .event_id = "$ev",
      .sender = "@a:s",
      .sender_name = "Alice",
      .sender_avatar = "mxc://s/a",
      .timestamp = 1,
      .is_own = true,
      .is_editable = true,
      .content = C{C::Text{.body = "hi", .html = std::nullopt}},
      .in_reply_to = ReplyPreview{ReplyPreview::Pending{.event_id = "$root"}},
      .thread_root = "$root",
      .thread = ThreadSummaryView{.replies = std::numeric_limits<std::uint32_t>::max(),
                                  .latest_sender = "@b:s",
                                  .latest_sender_name = "Bob",
                                  .latest_summary = "ok",
                                  .latest_event_id = "$last",
                                  .latest_timestamp = 2,
                                  .latest_redacted = true,
                                  .latest_undecryptable = true},
      .edited = true,
      .reactions = {{.key = "👍", .count = 2, .mine = true, .senders = {"@a:s", "@b:s"}}},
      .send_state = SendState::kFailed,
      .read_by = {{.user_id = "@b:s", .timestamp = 3}, {.user_id = "@c:s"}},
      .mentions = MentionsView{.user_ids = {"@b:s"}, .room = true},
      .send_error = "too large"};
  // In the local echo an unset nested record such as `thread` or `mentions` is `null` as a whole,
  // while unset lists are `[]`. The last case writes a default thread summary by itself: it is a
  // full object with 0 replies and `null` for the latest reply's values. An absent summary and an
  // empty one thus look different to the reader of the JSON. The emoji of the reaction stays as it
  // is and is not turned into an escape.
  expect_golden({
      golden("dateDivider", E{E::DateDivider{.id = "d1", .timestamp = 86400000}},
             R"({"kind":"dateDivider","id":"d1","timestamp":86400000})"),
      golden("readMarker", E{E::ReadMarker{.id = "rm"}}, R"({"kind":"readMarker","id":"rm"})"),
      golden("timelineStart", E{E::TimelineStart{.id = "start"}},
             R"({"kind":"timelineStart","id":"start"})"),
      golden("local echo without optional values", E{local_echo},
             R"({"kind":"event","id":"item-1","itemKey":"txn:m123","eventId":null,)"
             R"("sender":"@me:s","senderName":null,"senderAvatar":null,)"
             R"("timestamp":1700000000000,"isOwn":false,"isEditable":false,)"
             R"("content":{"type":"other"},"inReplyTo":null,"threadRoot":null,"thread":null,)"
             R"("edited":false,"reactions":[],"sendState":null,"readBy":[],"mentions":null,)"
             R"("sendError":null})"),
      golden("event with all", E{full},
             R"({"kind":"event","id":"item-2","itemKey":"$ev","eventId":"$ev","sender":"@a:s",)"
             R"("senderName":"Alice","senderAvatar":"mxc://s/a","timestamp":1,"isOwn":true,)"
             R"("isEditable":true,"content":{"type":"text","body":"hi","html":null},)"
             R"("inReplyTo":{"state":"pending","eventId":"$root"},"threadRoot":"$root",)"
             R"("thread":{"replies":4294967295,"latestSender":"@b:s","latestSenderName":"Bob",)"
             R"("latestSummary":"ok","latestEventId":"$last","latestTimestamp":2,)"
             R"("latestRedacted":true,"latestUndecryptable":true},"edited":true,)"
             R"("reactions":[{"key":"👍","count":2,"mine":true,"senders":["@a:s","@b:s"]}],)"
             R"("sendState":"failed","readBy":[{"userId":"@b:s","timestamp":3},)"
             R"({"userId":"@c:s","timestamp":null}],"mentions":{"userIds":["@b:s"],)"
             R"("room":true},"sendError":"too large"})"),
      golden("thread summary without a latest reply", ThreadSummaryView{},
             R"({"replies":0,"latestSender":null,"latestSenderName":null,"latestSummary":null,)"
             R"("latestEventId":null,"latestTimestamp":null,"latestRedacted":false,)"
             R"("latestUndecryptable":false})"),
  });
}

// A send state has no data, so it is written as a JSON string and not as a tagged object. The same
// text appears as the value of `sendState` in an event, where `null` means that no state is set.
TEST(TimelineRecordsTest, SendStatesAreBareStrings) {
  // The inner quotes belong to the expected JSON: `R"("sent")"` is the six characters of the
  // quoted word.
  expect_golden({
      golden("sending", SendState::kSending, R"("sending")"),
      golden("failed", SendState::kFailed, R"("failed")"),
      golden("sent", SendState::kSent, R"("sent")"),
  });
}

TEST(TimelineRecordsTest, EventSourceCarriesTheEventsTextsVerbatim) {
  // Key order, spacing, number forms and escapes stay as received.
  const std::string encrypted =
      R"({"type":"m.room.encrypted", "content":{"ciphertext":"x","algorithm":"m.megolm.v1"},)"
      R"("origin_server_ts":1.0e3,"k":"\u00e9"})";
  // Sorting would put `content` before `type`, so this text also shows a change of key order.
  const std::string decrypted = R"({"type":"m.room.message","content":{}})";
  // The expected text is joined from the same strings that went in, so a difference of one
  // character fails the test. The raw texts appear as nested objects, not as quoted strings.
  // Without a decrypted text the key stays and its value is `null`, while the empty object given
  // as the original stays `{}`.
  expect_golden({
      golden("not encrypted",
             EventSource{.room_id = "!r:s", .event_id = "$e", .original = RawJson{"{}"}},
             R"({"roomId":"!r:s","eventId":"$e","original":{},"decrypted":null})"),
      golden("decrypted",
             EventSource{.room_id = "!r:s",
                         .event_id = "$e",
                         .original = RawJson{encrypted},
                         .decrypted = RawJson{decrypted}},
             R"({"roomId":"!r:s","eventId":"$e","original":)" + encrypted + R"(,"decrypted":)" +
                 decrypted + "}"),
  });
}

}  // namespace
}  // namespace halvorsine::records
