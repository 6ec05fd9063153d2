/*
 * Tests argument decoding from JSON text to typed values, with the exact error texts as part of
 * the contract. Most tests are tables: a case names a decoder, the arguments and the expected
 * outcome, and the fixture builds a request, decodes it and checks that the request is emptied and
 * the context slot restored. A second path returns the decoded values, for what "ok" alone cannot
 * show. Further tests cover attachments, live objects and listeners, then call readers without a
 * context and decode inside an enclosing one.
 */
#include "core/rpc/arg_lists.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "core/rpc/call_context.hpp"
#include "core/rpc/live_classes.hpp"

namespace halvorsine::rpc {
namespace {

using records::JsonValue;

// The outcome of decoding: "ok", or the error's message.
template <class Args>
std::string outcome_of(RpcRequest& request) {
  // The values die when this function returns, so references and bytes decoded here do not outlive
  // the call; the use count checked further down relies on that.
  auto decoded = Args::decode(request);
  return decoded ? "ok" : decoded.error().message;
}

using Outcome = std::string (*)(RpcRequest&);

// Holds views, which suits tables of string literals, since those have static storage. Arguments
// built at run time, such as those with handle numbers, need owning strings instead.
struct Case {
  Outcome outcome;
  std::string_view args;
  std::string_view answer;
};

// GoogleTest makes a new fixture for each test, so handles registered in one test are unknown to
// the hub of the next.
class ArgDecoding : public ::testing::Test {
 protected:
  RpcRequest request(std::string_view args, std::vector<Blob> blobs = {}) {
    RpcRequest made;
    // The text has to be a JSON array: parse throws on malformed text and get throws on another
    // kind, which would fail the test before any decoding.
    made.args = JsonValue::parse(args).get<std::vector<JsonValue>>();
    made.blobs = std::move(blobs);
    made.hub = hub;
    // The same epoch under which register_object below registers, so request and objects belong to
    // one connection.
    made.epoch = hub->connection_epoch();
    return made;
  }

  // Decodes, and checks what every decoding leaves behind, whatever its outcome: the context
  // slot as it was (normally empty) and a request without arguments or attachments.
  std::string run(Outcome outcome, std::string_view args, std::vector<Blob> blobs = {}) {
    // Compares the pointer and does not assume null, so this helper also works inside an enclosing
    // context.
    const CallContext* before = current_call_context();
    RpcRequest call = request(args, std::move(blobs));
    std::string result = outcome(call);
    EXPECT_EQ(current_call_context(), before) << args;
    EXPECT_TRUE(call.args.empty()) << args;
    EXPECT_TRUE(call.blobs.empty()) << args;
    return result;
  }

  // For checks on the values themselves. A failed decoding is recorded with its error text and
  // default values are returned, so the test goes on without touching a failed Expected.
  template <class Args>
  typename Args::Values decoded(std::string_view args, std::vector<Blob> blobs = {}) {
    RpcRequest call = request(args, std::move(blobs));
    auto values = Args::decode(call);
    EXPECT_TRUE(values) << args << ": " << (values ? "" : values.error().message);
    return values ? std::move(*values) : typename Args::Values{};
  }

  // Prints the arguments with a mismatch, since all rows share this one assertion.
  void expect_cases(std::span<const Case> cases) {
    for (const Case& c : cases)
      EXPECT_EQ(run(c.outcome, c.args), c.answer) << c.args;
  }

  // Registers under the hub's current epoch; the registry then shares ownership until the handle
  // is released.
  Handle register_object(std::shared_ptr<RpcObject> object) {
    return hub->register_object(std::move(object), hub->connection_epoch());
  }

  // Declared before hub because the hub is built from its executor; members are destroyed in
  // reverse, so it also outlives the hub's last reference held here. No test runs it.
  boost::asio::io_context io;
  std::shared_ptr<RpcHub> hub = new_rpc_hub(nullptr, io.get_executor());
};

TEST_F(ArgDecoding, PlainElementsAndTheirTexts) {
  // Each integer row breaks one rule: 5.0 is refused although it is whole, because its JSON form
  // is floating point; 70000 exceeds the 65535 of u16; 256 is the first value past u8. The last
  // rows show that surplus arguments are ignored even when they would not resolve: {"$bytes": 9}
  // passes with no attachment present.
  const Case cases[] = {
      // Integers: whole numbers only, within the type's range.
      {outcome_of<ArgsU16>, "[5]", "ok"},
      {outcome_of<ArgsU16>, "[5.0]",
       "invalid argument 1: invalid type: floating point `5.0`, expected u16"},
      {outcome_of<ArgsU16>, "[-1]",
       "invalid argument 1: invalid value: integer `-1`, expected u16"},
      {outcome_of<ArgsU16>, "[70000]",
       "invalid argument 1: invalid value: integer `70000`, expected u16"},
      {outcome_of<ArgsU16>, "[]", "invalid argument 1: invalid type: null, expected u16"},
      {outcome_of<ArgsSendCheckCode>, "[7]", "ok"},
      {outcome_of<ArgsSendCheckCode>, "[256]",
       "invalid argument 1: invalid value: integer `256`, expected u8"},
      {outcome_of<ArgsThumbnail>, R"(["mxc://a/b", -1, 96])",
       "invalid argument 2: invalid value: integer `-1`, expected u32"},
      {outcome_of<ArgsWatchRooms>, "[-1, 4]",
       "invalid argument 1: invalid value: integer `-1`, expected usize"},
      {outcome_of<ArgsSetFilter>, "[1.5, {}]",
       "invalid argument 1: invalid type: floating point `1.5`, expected u64"},
      // Floats take any number; strings only strings.
      {outcome_of<ArgsSetPowerLevel>, R"(["!r:x", "@u:x", 50])", "ok"},
      {outcome_of<ArgsSetPowerLevel>, R"(["!r:x", "@u:x", "50"])",
       "invalid argument 3: invalid type: string \"50\", expected f64"},
      {outcome_of<ArgsString>, "[5]",
       "invalid argument 1: invalid type: integer `5`, expected a string"},
      {outcome_of<ArgsStringBool>, R"(["!r:x", "yes"])",
       "invalid argument 2: invalid type: string \"yes\", expected a boolean"},
      {outcome_of<ArgsVote>, R"(["$e", ["a", 1]])",
       "invalid argument 2: invalid type: integer `1`, expected a string"},
      {outcome_of<ArgsVote>, R"(["$e", "a"])",
       "invalid argument 2: invalid type: string \"a\", expected a sequence"},
      {outcome_of<ArgList<element::OptJsonObject>>, "[[]]",
       "invalid argument 1: invalid type: sequence, expected a map"},
      // Missing trailing elements read as null; extra ones are never read.
      {outcome_of<ArgsString2>, R"(["a"])",
       "invalid argument 2: invalid type: null, expected a string"},
      {outcome_of<ArgsMedia>, "[]", "ok"},
      {outcome_of<ArgsSetFavouriteOrder>, R"(["!r:x"])", "ok"},
      {outcome_of<ArgsNone>, R"([1, "x", {"$bytes": 9}])", "ok"},
      {outcome_of<ArgsString>, R"(["a", {"$handle": 77}])", "ok"},
  };
  expect_cases(cases);
}

// Covers results that a plain "ok" hides, above all the difference between an absent value and a
// null one.
TEST_F(ArgDecoding, DecodedValues) {
  EXPECT_EQ(std::get<2>(decoded<ArgsSetPowerLevel>(R"(["!r:x", "@u:x", 50])")), 50.0);
  // A missing argument and an explicit null must give the same absent value; 0.25 shows that a
  // present one gets through.
  EXPECT_EQ(std::get<1>(decoded<ArgsSetFavouriteOrder>(R"(["!r:x"])")), std::nullopt);
  EXPECT_EQ(std::get<1>(decoded<ArgsSetFavouriteOrder>(R"(["!r:x", null])")), std::nullopt);
  EXPECT_EQ(std::get<1>(decoded<ArgsSetFavouriteOrder>(R"(["!r:x", 0.25])")), 0.25);
  EXPECT_EQ(std::get<3>(decoded<ArgsThumbnail>(R"(["mxc://a/b", 96, 96])")), std::nullopt);
  // With no arguments both elements read null but end differently: the JSON element is present and
  // holds null, the optional one is absent.
  const auto media = decoded<ArgsMedia>("[]");
  EXPECT_TRUE(std::get<0>(media)->is_null());
  EXPECT_EQ(std::get<1>(media), std::nullopt);
  EXPECT_EQ(std::get<0>(decoded<ArgsSendCheckCode>("[7]")), 7);
  // A repeated key of an argument object keeps its last value.
  EXPECT_EQ(std::get<1>(decoded<ArgsStringJson>(R"(["t", {"a": 1, "a": 2}])"))->at("a"), 2);
}

// Covers three ways to write a choice: a bare name such as "text", a map with a single key such as
// {"notice": null}, and a record whose tag is its "type" member or the first item of an array. An
// error inside a record is reported under the position of the whole argument, so a bad userIds in
// the fifth argument says argument 5 and names no field.
TEST_F(ArgDecoding, ParameterEnumerationsAndTaggedRecords) {
  // For the uploaded file, 3 items lack a required field, 4 suffice, and 18 are one more than the
  // 4 + 13 = 17 allowed.
  const Case cases[] = {
      {outcome_of<ArgsSendMessage>, R"(["markdown", "hi"])",
       "invalid argument 1: unknown variant `markdown`, expected one of `text`, `emote`, `notice`"},
      {outcome_of<ArgsSendMessage>, R"([{"notice": null}, "hi"])", "ok"},
      {outcome_of<ArgsSendMessage>, R"([{}, "hi"])",
       "invalid argument 1: invalid value: map, expected map with a single key"},
      {outcome_of<ArgsSendMessage>, R"([{"notice": 1}, "hi"])",
       "invalid argument 1: invalid type: integer `1`, expected unit"},
      {outcome_of<ArgsSendMessage>, R"([5, "hi"])",
       "invalid argument 1: invalid type: integer `5`, expected string or map"},
      {outcome_of<ArgsSendMessage>, R"(["text", "hi", null, null, {"userIds": 3}])",
       "invalid argument 5: invalid type: integer `3`, expected a sequence"},
      {outcome_of<ArgsChangePasswordWithAuth>, R"(["new", {"type": "fallback"}])",
       "invalid argument 2: missing field `session`"},
      {outcome_of<ArgsChangePasswordWithAuth>, R"(["new", {"type": "sso"}])",
       "invalid argument 2: unknown variant `sso`, expected `password` or `fallback`"},
      {outcome_of<ArgsChangePasswordWithAuth>, R"(["new", {"type": "password", "password": "pw"}])",
       "ok"},
      {outcome_of<ArgsChangePasswordWithAuth>, R"(["new", null])", "ok"},
      {outcome_of<ArgsChangePasswordWithAuth>, R"(["new"])", "ok"},
      {outcome_of<ArgsTimelineOf>, R"(["!r:x", ["event", "$e"]])", "ok"},
      {outcome_of<ArgsTimelineOf>, R"(["!r:x", {"type": "thread"}])",
       "invalid argument 2: missing field `rootEventId`"},
      {outcome_of<ArgsTimelineOf>, R"(["!r:x", "main"])",
       "invalid argument 2: invalid type: string \"main\", expected internally tagged enum "
       "TimelineKind"},
      // An uploaded file in the array form takes its four required fields and up to 13 more.
      {outcome_of<ArgsSendUploaded>, R"([["mxc://x/a", 1, "a.png", "image/png"]])", "ok"},
      {outcome_of<ArgsSendUploaded>, R"([["mxc://x/a", 1, "a.png"]])",
       "invalid argument 1: invalid length 3, expected struct UploadedFile with 17 elements"},
      {outcome_of<ArgsSendUploaded>,
       R"([["mxc://x/a", 1, "a.png", "image/png", null, null, null, null, null, false, null, false, )"
       R"(null, false, null, null, null, "extra"]])",
       "invalid argument 1: invalid length 18, expected fewer elements in array"},
      {outcome_of<ArgsSetFilter>, "[1, null]",
       "invalid argument 2: invalid type: null, expected struct RoomFilter"},
      {outcome_of<ArgsSetRoomNotificationMode>, R"(["!r:x", "loud"])",
       "invalid argument 2: unknown variant `loud`, expected one of `all`, `mentions`, `mute`"},
  };
  expect_cases(cases);

  // The array form puts the tag first and the fields after it, so "$e" must arrive as event_id.
  // std::get throws if another alternative was chosen, which fails the test.
  const auto kind = std::get<1>(decoded<ArgsTimelineOf>(R"(["!r:x", ["event", "$e"]])"));
  EXPECT_EQ(std::get<records::TimelineKind::Event>(kind.value).event_id, "$e");
  const auto step = std::get<1>(
      decoded<ArgsChangePasswordWithAuth>(R"(["new", {"type": "password", "password": "pw"}])"));
  // Has to be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(step);
  // The password form may omit its session, while the fallback form in the table fails without
  // one.
  EXPECT_EQ(std::get<records::UiaAuth::Password>(step->value).session, std::nullopt);
  // The map form must give the same enumerator as the bare name would.
  EXPECT_EQ(std::get<0>(decoded<ArgsSendMessage>(R"([{"notice": null}, "hi"])")),
            records::MessageKind::kNotice);
}

// An attachment leaves the call when an argument takes it, so a second reference to the same index
// finds nothing.
TEST_F(ArgDecoding, BytesAreTakenOnceFromTheAttachments) {
  const Blob abc{'a', 'b', 'c'};
  // Adds the number of attachments to a case; they are all copies of abc, because the outcomes
  // here depend on their count and not on their content.
  struct BlobCase {
    Outcome outcome;
    std::string_view args;
    std::size_t attachments;
    std::string_view answer;
  };
  // Wrong shapes share this text, whether the value is null, an empty object, a negative index or
  // an array with a non-byte item.
  const std::string_view no_variant =
      "invalid argument 1: data did not match any variant of untagged enum Wire";
  // An index past the end and an index already taken read alike: {"$bytes": 3} with two
  // attachments gives "missing blob 3", and the second use of index 0 gives "missing blob 0". The
  // latter is reported as argument 2, since the first use succeeded.
  const BlobCase cases[] = {
      {outcome_of<ArgsBlob>, R"([{"$bytes": 0}])", 1, "ok"},
      {outcome_of<ArgsBlob>, R"([{"$bytes": 0, "other": 1}])", 1, "ok"},
      {outcome_of<ArgsBlob>, R"([{"$bytes": 3}])", 2, "invalid argument 1: missing blob 3"},
      {outcome_of<ArgList<element::Bytes, element::Bytes>>, R"([{"$bytes": 0}, {"$bytes": 0}])", 1,
       "invalid argument 2: missing blob 0"},
      {outcome_of<ArgsBlob>, "[[1, 2, 3]]", 0, "ok"},
      {outcome_of<ArgsBlob>, "[[]]", 0, "ok"},
      {outcome_of<ArgsBlob>, "[[256]]", 0, no_variant},
      {outcome_of<ArgsBlob>, "[[1.5]]", 0, no_variant},
      {outcome_of<ArgsBlob>, R"([["a"]])", 0, no_variant},
      {outcome_of<ArgsBlob>, "[null]", 0, no_variant},
      {outcome_of<ArgsBlob>, "[{}]", 0, no_variant},
      {outcome_of<ArgsBlob>, R"([{"$bytes": -1}])", 1, no_variant},
      {outcome_of<ArgsBlob>, R"([{"$bytes": "0"}])", 1, no_variant},
      {outcome_of<ArgsSetBanner>, "[null]", 1, "ok"},
      // An attachment that no argument takes is dropped with the decoding.
      {outcome_of<ArgsNone>, "[]", 1, "ok"},
  };
  for (const BlobCase& c : cases) {
    EXPECT_EQ(run(c.outcome, c.args, std::vector<Blob>(c.attachments, abc)), c.answer) << c.args;
  }

  // The first attachment differs from abc, so a reader that ignored the index would fail here.
  EXPECT_EQ(std::get<0>(decoded<ArgsBlob>(R"([{"$bytes": 1}])", {Blob{1}, abc})), abc);
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(std::get<0>(decoded<ArgsBlob>("[[1, 2, 3]]")), (Blob{1, 2, 3}));
  EXPECT_EQ(std::get<0>(decoded<ArgsBlob>("[[]]")), Blob{});
  const auto sent = decoded<ArgsSendFile>(R"([{"$bytes": 0}, {"unknown": true}])", {abc});
  EXPECT_EQ(std::get<0>(sent), abc);
  // An unknown key is skipped, so the options equal default ones.
  EXPECT_EQ(std::get<1>(sent), records::AttachmentOptions{});
  // Null wins over an attachment that is present: the result is absent, not abc.
  EXPECT_EQ(std::get<0>(decoded<ArgsSetBanner>("[null]", {abc})), std::nullopt);
}

// The reference is the second of three arguments, so its failures read "invalid argument 2", and
// the valid third one shows that decoding went on after it.
TEST_F(ArgDecoding, ObjectReferencesNameALiveQrLoginControl) {
  const auto control = std::make_shared<QrLoginControl>();
  const std::string h = std::to_string(register_object(control));
  // A live object of another class, to show that the lookup checks the type as well as the number.
  const std::string timeline = std::to_string(register_object(std::make_shared<RoomTimeline>()));
  const std::string released = std::to_string(register_object(std::make_shared<QrLoginControl>()));
  // Released before the cases run, so this number was once valid and no longer resolves.
  hub->release_handle(std::stoull(released));
  // Owning strings, because the hub picks the handle numbers at run time. A handle of the wrong
  // class, a released one and 0 all give the same text, so a caller cannot tell these apart.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([null, {"$handle": )" + h + R"(, "x": 1}, 1])", "ok"},
      {"[null, [" + h + "], 1]", "ok"},
      {"[null, [], 1]",
       "invalid argument 2: invalid length 0, expected struct Wire with 1 element"},
      {"[null, [" + h + ", " + h + "], 1]",
       "invalid argument 2: invalid length 2, expected fewer elements in array"},
      {"[null, {}, 1]", "invalid argument 2: missing field `$handle`"},
      {"[null, " + h + ", 1]",
       "invalid argument 2: invalid type: integer `" + h + "`, expected struct Wire"},
      {"[null, null, 1]", "invalid argument 2: invalid type: null, expected struct Wire"},
      {"[null, [-1], 1]", "invalid argument 2: invalid value: integer `-1`, expected u64"},
      {"[null, [" + timeline + "], 1]", "invalid argument 2: this QrLoginControl was released"},
      {"[null, [" + released + "], 1]", "invalid argument 2: this QrLoginControl was released"},
      {"[null, [0], 1]", "invalid argument 2: this QrLoginControl was released"},
  };
  for (const auto& [args, answer] : cases) {
    EXPECT_EQ(run(outcome_of<ArgsGrantLoginWithQr>, args), answer) << args;
  }
  // Compares pointers: the argument must be the registered object itself, not a copy of it.
  EXPECT_EQ(std::get<1>(decoded<ArgsGrantLoginWithQr>("[null, [" + h + "], 1]")), control);
  // A later element's failure drops the values decoded before it: only the registry and this
  // test hold the object afterwards.
  EXPECT_EQ(run(outcome_of<ArgsGrantLoginWithQr>, "[null, [" + h + R"(], "x"])"),
            "invalid argument 3: invalid type: string \"x\", expected u64");
  // The two owners are control and the registry; a decoded reference that survived the failure
  // would make this 3.
  EXPECT_EQ(control.use_count(), 2);
}

// The id 12 is registered nowhere beforehand, and decoding still succeeds.
TEST_F(ArgDecoding, ListenersCarryTheCallsHub) {
  // The list has one element, so the binding unpacks a one-element tuple.
  const auto [listener] = decoded<ArgsListener>("[12]");
  EXPECT_EQ(listener.id, 12u);
  EXPECT_EQ(listener.hub, hub);
  const Case cases[] = {
      {outcome_of<ArgsListener>, R"(["12"])",
       "invalid argument 1: invalid type: string \"12\", expected u64"},
      {outcome_of<ArgsListener>, "[-3]",
       "invalid argument 1: invalid value: integer `-3`, expected u64"},
      {outcome_of<ArgsListener>, "[]", "invalid argument 1: invalid type: null, expected u64"},
  };
  expect_cases(cases);
}

// Calls the readers directly, without the decoding step that would install a context and a blob
// source. Each input is well formed, so a failure can come only from the absent call.
TEST_F(ArgDecoding, ReadersOutsideACallFailWithTheirOwnTexts) {
  // The values are named variables because the readers take a non-const reference, which does not
  // bind to a temporary.
  JsonValue reference = JsonValue::parse(R"({"$bytes": 0})");
  EXPECT_EQ(element::Bytes::read(reference).error(), "missing blob 0");
  JsonValue inline_bytes = JsonValue::parse("[1, 2]");
  // Inline bytes need no attachment, so this form works even without a call.
  EXPECT_EQ(*element::Bytes::read(inline_bytes), (Blob{1, 2}));
  JsonValue object = JsonValue::parse(R"({"$handle": 1})");
  EXPECT_EQ(element::QrLoginControlRef::read(object).error(), "object outside a call");
  JsonValue listener = 12;
  EXPECT_EQ(element::ListenerArg::read(listener).error(), "listener outside a call");
}

// Decoding may run while the thread's slot is already in use, and has to put back that same
// context and not clear the slot.
TEST_F(ArgDecoding, AnEnclosingContextIsBackAfterDecoding) {
  CallContext outer{{}, {}, hub, hub->connection_epoch()};
  // Declared after outer, so the slot is restored before the context it points to is destroyed.
  CallContextScope scope(outer);
  // One success and one failure, because the slot must be restored on both paths.
  EXPECT_EQ(run(outcome_of<ArgsBlob>, "[[1]]"), "ok");
  EXPECT_EQ(run(outcome_of<ArgsBlob>, "[7]"),
            "invalid argument 1: data did not match any variant of untagged enum Wire");
  // The helper compares the slot before and after each run; this check also pins it to outer,
  // which a slot that was empty throughout would not satisfy.
  EXPECT_EQ(current_call_context(), &outer);
}

}  // namespace
}  // namespace halvorsine::rpc
