/*
 * Checks how results turn into the JSON text and attachments of a reply, and how failures turn
 * into errors. Most tests encode under the fixture's hub, either by kind, through encode_result or
 * a respond operation, or directly with encode_value. They also pin the side effects: which
 * handles the hub gives out, what stays registered after a failure, and that the thread's context
 * slot is restored. The last test only counts the entries of result_kinds.inc.
 */
#include "core/rpc/result_kinds.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "core/rpc/call_context.hpp"

namespace halvorsine::rpc {
namespace {

using records::JsonValue;
using records::SharedJson;

// A record whose writer refuses it after it wrote bytes and a live object.
struct Refused {
  std::shared_ptr<RoomTimeline> timeline;
};
void write_json(records::JsonWriter& writer, const Refused& refused) {
  writer.begin_array();
  write_result(writer, Blob{1, 2});
  write_result(writer, refused.timeline);
  // Thrown with the array still open, so the partial text must never reach a reply.
  throw WriteError("this value cannot be written");
}

// GoogleTest builds a new fixture for each test, so every test has its own hub and can expect
// exact handle numbers and object counts.
class ResultEncoding : public ::testing::Test {
 protected:
  // Encodes under the hub and checks that the context slot is as it was afterwards.
  template <class Kind>
  CallOutcome encode(const typename Kind::Value& value) {
    const CallContext* before = current_call_context();
    CallOutcome outcome = encode_result<Kind>(hub, hub->connection_epoch(), value);
    // EXPECT rather than ASSERT, because a fatal assertion returns void and can't be used in a
    // function with a result.
    EXPECT_EQ(current_call_context(), before);
    return outcome;
  }

  template <class Kind>
  std::string text_of(const typename Kind::Value& value) {
    CallOutcome outcome = encode<Kind>(value);
    // An error comes back as text, so a failed comparison shows its message instead of std::get
    // throwing on the wrong alternative.
    if (const auto* error = std::get_if<RpcError>(&outcome))
      return "error: " + error->message;
    const auto& reply = std::get<RpcReply>(outcome);
    EXPECT_TRUE(reply.attachments.empty());
    return reply.json;
  }

  RpcRequest request() {
    RpcRequest made;
    made.hub = hub;
    made.epoch = hub->connection_epoch();
    return made;
  }

  // Declared before hub, which is built from its executor: members are destroyed in reverse order,
  // so the context outlives the fixture's hold on the hub.
  boost::asio::io_context io;
  std::shared_ptr<RpcHub> hub = new_rpc_hub(nullptr, io.get_executor());
};

TEST_F(ResultEncoding, ValuesAreCompactJson) {
  EXPECT_EQ(text_of<UnitResult>(NullResult{}), "null");
  EXPECT_EQ(text_of<WatchStartedResult>(NullResult{}), "null");
  EXPECT_EQ(text_of<BoolResult>(true), "true");
  EXPECT_EQ(text_of<StringResult>("a \"b\"\n"), R"("a \"b\"\n")");
  EXPECT_EQ(text_of<OptionalStringResult>(std::nullopt), "null");
  EXPECT_EQ(text_of<OptionalJsonResult>(std::nullopt), "null");
  // A present JSON null and an absent value give the same text, so a reader of the answer can't
  // tell them apart.
  EXPECT_EQ(text_of<OptionalJsonResult>(SharedJson(JsonValue(nullptr))), "null");
  EXPECT_EQ(text_of<StringListResult>({}), "[]");
  EXPECT_EQ(text_of<StringListResult>({"a", "b"}), R"(["a","b"])");
  EXPECT_EQ(text_of<NotificationModeResult>(records::NotificationMode::kMute), R"("mute")");
  EXPECT_EQ(text_of<SyncStateItem>(records::SyncState::kRunning), R"("running")");
  // JSON values come out with their keys in ascending order, whatever order they were built in.
  EXPECT_EQ(text_of<JsonResult>(
                SharedJson(JsonValue::parse(R"({"b": {"d": 1, "c": [true, null]}, "a": 2})"))),
            R"({"a":2,"b":{"c":[true,null],"d":1}})");
  // A state event with an empty state key.
  EXPECT_EQ(text_of<JsonListResult>({{"", SharedJson(JsonValue::parse(R"({"name": "x"})"))}}),
            R"([["",{"name":"x"}]])");
  // Raw JSON text is written as it was stored.
  EXPECT_EQ(encode_value(hub, 0, records::RawJson{R"({"b": 1,  "a" : [2]})"}),
            CallOutcome(RpcReply{R"({"b": 1,  "a" : [2]})", {}}));
  records::ListDiff<records::SpaceSummary> clear{records::ListDiff<records::SpaceSummary>::Clear{}};
  EXPECT_EQ(text_of<SpaceListDiffsItem>({clear}), R"([{"op":"clear"}])");
}

TEST_F(ResultEncoding, BytesBecomeAttachmentsInWritingOrder) {
  // Empty bytes still take an index and an attachment; they are not written as null.
  const CallOutcome media = respond_bytes(request(), Blob{});
  EXPECT_EQ(media, CallOutcome(RpcReply{R"({"$bytes":0})", {Blob{}}}));
  // The index follows the order of writing: {1} gets 0 and {2, 3} gets 1.
  const CallOutcome two = encode_value(hub, 0, std::vector<Blob>{{1}, {2, 3}});
  EXPECT_EQ(two, CallOutcome(RpcReply{R"([{"$bytes":0},{"$bytes":1}])", {{1}, {2, 3}}}));
}

TEST_F(ResultEncoding, EveryWriteOfALiveObjectRegistersAFreshHandle) {
  const auto timeline = std::make_shared<RoomTimeline>();
  const CallOutcome twice = encode_value(
      hub, hub->connection_epoch(), std::vector<std::shared_ptr<RoomTimeline>>{timeline, timeline});
  EXPECT_EQ(
      std::get<RpcReply>(twice).json,
      R"([{"$class":"RoomTimeline","$handle":1,"props":{}},{"$class":"RoomTimeline","$handle":2,"props":{}}])");
  // Both handles name the same object, yet releasing 1 leaves 2 usable. The next write gets 3, so
  // the released number is not reused here.
  hub->release_handle(1);
  EXPECT_EQ(hub->find_object(2), timeline);
  EXPECT_EQ(std::get<RpcReply>(respond_room_timeline(request(), timeline)).json,
            R"({"$class":"RoomTimeline","$handle":3,"props":{}})");
}

TEST_F(ResultEncoding, CoreErrorsAnswerTheirWireForm) {
  EXPECT_EQ(respond_string(request(), unexpected(CoreError::matrix("M_FORBIDDEN", "no"))),
            CallOutcome(RpcError{"matrix", "no", "M_FORBIDDEN"}));
  EXPECT_EQ(respond_session(request(), unexpected(CoreError::not_signed_in())),
            CallOutcome(RpcError{"notSignedIn", "not signed in", std::nullopt}));
  // An error never reaches the encoder, so neither answer registered anything.
  EXPECT_EQ(hub->object_count(), 0u);
}

TEST_F(ResultEncoding, AValueItsWriterRefusesAnswersAnErrorAndNoText) {
  const CallOutcome refused =
      encode_value(hub, hub->connection_epoch(), Refused{std::make_shared<RoomTimeline>()});
  EXPECT_EQ(refused,
            CallOutcome(RpcError::sdk("result didn't serialize: this value cannot be written")));
  EXPECT_EQ(current_call_context(), nullptr);
  // What was registered before the failure stays registered.
  EXPECT_EQ(hub->object_count(), 1u);
}

TEST_F(ResultEncoding, OutsideACallBytesAreInlineAndObjectsCannotBeWritten) {
  // The writer is used directly, without encode_in_context, so no call context is in the slot.
  std::string text;
  records::JsonWriter writer(text);
  writer.begin_array();
  write_result(writer, Blob{0, 255});
  std::string failure;
  try {
    write_result(writer, std::make_shared<RoomTimeline>());
  } catch (const WriteError& error) {
    failure = error.what();
  }
  EXPECT_EQ(failure, "handle outside a call");
  // The inner array is complete and the outer one was never closed. The refused object added
  // nothing, not even a comma.
  EXPECT_EQ(text, "[[0,255]");
  EXPECT_EQ(hub->object_count(), 0u);
}

// Each kind once: 52 that methods answer with, 16 that only stream items have.
TEST(ResultKinds, AreSixtyEight) {
  // Both macros expand to a bare increment, so including the list counts its entries at run time.
  std::size_t results = 0;
  std::size_t items = 0;
#define HALVORSINE_RPC_RESULT(Kind, respond_operation, ...) ++results;
#define HALVORSINE_RPC_ITEM(Kind, ...) ++items;
#include "core/rpc/result_kinds.inc"
#undef HALVORSINE_RPC_RESULT
#undef HALVORSINE_RPC_ITEM
  // A kind added to or removed from the list needs these counts changed too.
  EXPECT_EQ(results, 52u);
  EXPECT_EQ(items, 16u);
}

}  // namespace
}  // namespace halvorsine::rpc
