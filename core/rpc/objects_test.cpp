/*
 * Checks the object helpers together with the parts of the RPC runtime they rely on. The hub tests
 * register real live objects and compare exact JSON or error messages, so a changed key, key order
 * or wording fails here. The other tests call the helpers directly with small literals, including
 * malformed ones. An io_context supplies the executor where one is needed, but only the channel
 * test runs it.
 */
#include "core/rpc/objects.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_kinds.hpp"
#include "core/rpc/room_filter_channel.hpp"
#include "core/rpc/self_lookup.hpp"

namespace halvorsine::rpc {
namespace {

using records::JsonValue;

// The last field is left empty on purpose in terms of output: the expected session JSON below has
// no key for it.
records::Session ann_session() {
  return {"https://hs.example", "@ann:example", "DEV", "tok", "ref", std::nullopt};
}

// One hub serves all the cases, so the expected handles count up from 1 in list order. Inserting a
// case in the middle shifts the handle of each later one.
TEST(ObjectForm, OfEveryClassByteForByte) {
  boost::asio::io_context io;
  const auto hub = new_rpc_hub(nullptr, io.get_executor());
  const auto call =
      std::make_shared<CallSession>("!room:example", "https://rtc.example", "@ann:example:DEV");
  // Set before the form is written, so that the expected JSON shows the changed value of rang.
  call->set_rang(true);
  const std::pair<std::shared_ptr<RpcObject>, std::string> cases[] = {
      {std::make_shared<HalvorClient>("@ann:example", ann_session()),
       R"({"$class":"HalvorClient","$handle":1,"props":{"session":{"accessToken":"tok","deviceId":"DEV",)"
       R"("homeserverUrl":"https://hs.example","refreshToken":"ref","userId":"@ann:example"},"userId":"@ann:example"}})"},
      {std::make_shared<HalvorClient>(std::nullopt, std::nullopt),
       R"({"$class":"HalvorClient","$handle":2,"props":{"session":null,"userId":null}})"},
      {std::make_shared<RoomTimeline>(), R"({"$class":"RoomTimeline","$handle":3,"props":{}})"},
      {std::make_shared<QrLoginControl>(), R"({"$class":"QrLoginControl","$handle":4,"props":{}})"},
      {std::make_shared<VerificationFlow>("@bob:example", "@ann:example"),
       R"({"$class":"VerificationFlow","$handle":5,"props":{"isSelfVerification":false,"otherUserId":"@bob:example"}})"},
      {std::make_shared<VerificationFlow>("@ann:example", "@ann:example"),
       R"({"$class":"VerificationFlow","$handle":6,"props":{"isSelfVerification":true,"otherUserId":"@ann:example"}})"},
      {call,
       R"({"$class":"CallSession","$handle":7,"props":{"identity":"@ann:example:DEV","rang":true,)"
       R"("roomId":"!room:example","serviceUrl":"https://rtc.example"}})"},
      {new_pending_login({"https://hs.example/sso?x=1", std::nullopt}),
       R"({"$class":"PendingLogin","$handle":8,"props":{"url":"https://hs.example/sso?x=1"}})"},
  };
  for (const auto& [object, form] : cases) {
    const CallOutcome written = encode_value(hub, hub->connection_epoch(), object);
    // std::get throws if the outcome is not a reply, so an encoding error fails the test here and
    // not in the comparison.
    EXPECT_EQ(std::get<RpcReply>(written).json, form);
  }
  // Writing a form registers its object, hence eight objects for eight cases.
  EXPECT_EQ(hub->object_count(), 8u);
}

// A call without a handle gets one message. A handle that leads to no RoomTimeline gets the other,
// whether it was released, was never given out or belongs to an object of another class.
TEST(SelfLookup, TellsAMissingObjectFromAReleasedOne) {
  boost::asio::io_context io;
  const auto hub = new_rpc_hub(nullptr, io.get_executor());
  const auto epoch = hub->connection_epoch();
  const Handle client =
      hub->register_object(std::make_shared<HalvorClient>(std::nullopt, std::nullopt), epoch);
  const Handle timeline = hub->register_object(std::make_shared<RoomTimeline>(), epoch);
  const Handle released = hub->register_object(std::make_shared<RoomTimeline>(), epoch);
  hub->release_handle(released);
  // Runs the lookup for one handle and reduces the result to text, so that success and both
  // failures can be compared in the same way.
  const auto message = [&](std::optional<Handle> self) {
    RpcRequest request;
    request.self = self;
    request.hub = hub;
    auto found = self_as_room_timeline(request);
    return found ? std::string("found") : found.error().message;
  };
  EXPECT_EQ(message(std::nullopt), "no RoomTimeline given");
  // The client is still registered, yet its handle counts as released because the class does not
  // match.
  EXPECT_EQ(message(client), "this RoomTimeline was released");
  EXPECT_EQ(message(released), "this RoomTimeline was released");
  // Handles start at 1, so 0 belongs to no object.
  EXPECT_EQ(message(0), "this RoomTimeline was released");
  EXPECT_EQ(message(timeline), "found");
}

TEST(PendingLoginState, IsTakenOnce) {
  const auto login = new_pending_login({"https://hs.example/sso", "state-1"});
  const auto first = take_pending_login_state(*login);
  // An assertion is used because the next line reads the value, which exists only on success.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->oauth_state, "state-1");
  const auto second = take_pending_login_state(*login);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display_text(), "this sign-in already finished");
  // The URL outlives the state, since the object holds its own copy.
  EXPECT_EQ(login->url(), "https://hs.example/sso");
}

// Both filters are sent before any receiver runs, so the test also shows that the channel holds
// them until they are read.
TEST(RoomFilterChannel, DeliversInOrderAndDropsFiltersForAnEndedList) {
  boost::asio::io_context io;
  auto [sender, receiver] = make_room_filter_channel(io.get_executor());
  records::RoomFilter people{records::RoomKind::kPeople, std::nullopt, std::nullopt};
  records::RoomFilter query{records::RoomKind::kAll, std::nullopt, "ann"};
  send_room_filter(*sender, people);
  send_room_filter(*sender, query);
  std::vector<records::RoomFilter> received;
  // The receiver is moved into the lambda, so it ends with the coroutine. The received list is
  // captured by reference and must outlive the run below.
  boost::asio::co_spawn(
      io,
      [&, receiver = std::move(receiver)]() mutable -> boost::asio::awaitable<void> {
        received.push_back(co_await receiver.receive());
        received.push_back(co_await receiver.receive());
      },
      boost::asio::detached);
  // Returns once the coroutine has taken both filters, as no other work is left.
  io.run();
  EXPECT_EQ(received, (std::vector<records::RoomFilter>{people, query}));
  send_room_filter(*sender, people);  // the receiver is gone: dropped, no error
}

TEST(ObjectHelpers, ReadRawEventsAndBytes) {
  // The value 10 shows that the leading zero is kept, and 255 shows lower-case digits.
  const std::uint8_t bytes[] = {10, 255};
  EXPECT_EQ(to_hex_string(bytes), "0aff");
  EXPECT_EQ(to_hex_string({}), "");

  EXPECT_EQ(read_origin_server_ts(JsonValue::parse(R"({"origin_server_ts": 1700000000000})")),
            1700000000000u);
  // Covers a negative number, a fraction, a string, a missing key and a value that is not an
  // object; each must give nothing, without throwing.
  for (const char* bad : {R"({"origin_server_ts": -1})", R"({"origin_server_ts": 1.5})",
                          R"({"origin_server_ts": "1"})", "{}", "[]"}) {
    EXPECT_EQ(read_origin_server_ts(JsonValue::parse(bad)), std::nullopt) << bad;
  }
  // An empty state key is a value and must not be read as missing.
  EXPECT_EQ(raw_state_key(JsonValue::parse(R"({"state_key": ""})")), "");
  EXPECT_EQ(raw_state_key(JsonValue::parse(R"({"state_key": 5})")), std::nullopt);
  EXPECT_TRUE(raw_event_has_type("im.ponies.room_emotes",
                                 JsonValue::parse(R"({"type": "im.ponies.room_emotes"})")));
  // A type inside an array does not match, even though the array contains the very name.
  EXPECT_FALSE(raw_event_has_type("m.room.name", JsonValue::parse(R"({"type": ["m.room.name"]})")));
}

// The rows go from an own list that overrides the pack's, through the pack's list alone and no
// list at all, to an own list that is empty or has a non-string element.
TEST(ObjectHelpers, PackImagesTakeTheirOwnUsageBeforeThePacks) {
  const JsonValue emoticon_pack = JsonValue::parse(R"(["emoticon"])");
  struct Case {
    const JsonValue* pack_usage;
    std::string image;
    bool emoticon;
    bool sticker;
  };
  const Case cases[] = {
      {&emoticon_pack, R"({"url": "mxc://x/a", "usage": ["sticker"]})", false, true},
      {&emoticon_pack, R"({"url": "mxc://x/a"})", true, false},
      {nullptr, R"({"url": "mxc://x/a"})", true, true},
      {nullptr, R"({"url": "mxc://x/a", "usage": []})", false, false},
      {nullptr, R"({"url": "mxc://x/a", "usage": [1, "sticker"]})", false, true},
  };
  // The image text is streamed into each check, so a failure names the row it came from.
  for (const Case& c : cases) {
    const auto image = parse_pack_image(c.pack_usage, "blob", JsonValue::parse(c.image));
    ASSERT_TRUE(image) << c.image;
    EXPECT_EQ(image->emoticon, c.emoticon) << c.image;
    EXPECT_EQ(image->sticker, c.sticker) << c.image;
  }
  const auto described = parse_pack_image(
      nullptr, "blob", JsonValue::parse(R"({"url": "mxc://x/a", "body": "a blob"})"));
  ASSERT_TRUE(described);
  EXPECT_EQ(described->shortcode, "blob");
  EXPECT_EQ(described->body, "a blob");
  // A url of the wrong type rejects the whole image, unlike a body of the wrong type.
  EXPECT_FALSE(parse_pack_image(nullptr, "blob", JsonValue::parse(R"({"url": 5})")));
  // An image elsewhere than on a homeserver would have every reader fetch it from there.
  EXPECT_FALSE(
      parse_pack_image(nullptr, "blob", JsonValue::parse(R"({"url": "https://x.example/a.png"})")));
}

}  // namespace
}  // namespace halvorsine::rpc
