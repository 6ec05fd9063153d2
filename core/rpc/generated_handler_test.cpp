#include "core/rpc/generated_handler.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/room_filter_channel.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using namespace std::chrono_literals;
using testing::CoreTestDriver;

class Handlers : public ::testing::Test {
 protected:
  void start_room_list_of_filters_only(ListenerId id);

  Handle add(std::shared_ptr<RpcObject> object) {
    const auto& hub = driver.runtime().hub();
    return hub->register_object(std::move(object), hub->connection_epoch());
  }

  std::string answer(const std::string& method, const std::string& args,
                     std::optional<Handle> self) {
    return driver.call(method, args, self).json;
  }

  // Waits until no listener task runs; listener tasks end on the runtime's threads.
  bool listeners_gone() {
    for (int i = 0; i < 500 && driver.runtime().hub()->listener_count() > 0; ++i)
      std::this_thread::sleep_for(2ms);
    return driver.runtime().hub()->listener_count() == 0;
  }

  CoreTestDriver driver;
  std::shared_ptr<HalvorClient> client = std::make_shared<HalvorClient>(
      "@ann:example", records::Session{"https://hs.example", "@ann:example", "DEV", "tok",
                                       std::nullopt, std::nullopt});
  std::shared_ptr<RoomTimeline> timeline = std::make_shared<RoomTimeline>();
  std::shared_ptr<VerificationFlow> flow =
      std::make_shared<VerificationFlow>("@bob:example", "@ann:example");
  std::shared_ptr<CallSession> call =
      std::make_shared<CallSession>("!r:example", "https://rtc.example", "@ann:example:DEV");
  std::shared_ptr<QrLoginControl> control = std::make_shared<QrLoginControl>();
};

std::string sdk_error(const std::string& message) {
  return R"({"code":"sdk","message":")" + message + R"("})";
}

TEST_F(Handlers, ResolveSelfThenDecodeThenRunThenAnswer) {
  const Handle c = add(client);
  const Handle t = add(timeline);
  const Handle q = add(control);
  const Handle released = add(std::make_shared<RoomTimeline>());
  driver.release(released);
  struct Case {
    std::string method;
    std::string args;
    std::optional<Handle> self;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"HalvorClient.startSync", "[]", std::nullopt, sdk_error("no HalvorClient given")},
      {"HalvorClient.startSync", "[]", t, sdk_error("this HalvorClient was released")},
      {"HalvorClient.startSync", R"([1, "x"])", c, sdk_error("this HalvorClient has no account")},
      {"HalvorClient.joinUpgradedRoom", "[5]", c,
       sdk_error("invalid argument 1: invalid type: integer `5`, expected a string")},
      {"RoomTimeline.paginateBack", "[20]", std::nullopt, sdk_error("no RoomTimeline given")},
      {"RoomTimeline.paginateBack", "[20]", c, sdk_error("this RoomTimeline was released")},
      {"RoomTimeline.paginateBack", "[20]", released, sdk_error("this RoomTimeline was released")},
      // The object comes first: a bad handle with bad arguments answers the handle's error.
      {"RoomTimeline.paginateBack", R"(["x"])", 999, sdk_error("this RoomTimeline was released")},
      {"RoomTimeline.paginateBack", "[]", t,
       sdk_error("invalid argument 1: invalid type: null, expected u16")},
      {"RoomTimeline.endPoll", R"(["$e:x"])", t, sdk_error("this timeline has no room")},
      {"QrLoginControl.sendCheckCode", "[256]", q,
       sdk_error("invalid argument 1: invalid value: integer `256`, expected u8")},
      // Methods without an object never read `self`.
      {"HalvorClient.loginPassword", "[]", 999,
       sdk_error("invalid argument 1: invalid type: null, expected a string")},
      {"QrLoginControl.new", "[]", 999, sdk_error("not implemented: QrLoginControl.new")},
      {"HalvorClient.sniffMimeType", "[[1, 2]]", 999, "null"},
      {"QrLoginControl.new", "[]", std::nullopt, sdk_error("not implemented: QrLoginControl.new")},
      {"HalvorClient.grantLoginWithQr", "[null, [" + std::to_string(t) + "], 3]", c,
       sdk_error("invalid argument 2: this QrLoginControl was released")},
      {"HalvorClient.grantLoginWithQr", "[null, [" + std::to_string(q) + "], 3]", c,
       sdk_error("not implemented: HalvorClient.grantLoginWithQr")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.method, c.args, c.self), c.answer) << c.method << " " << c.args;
  }
}

TEST_F(Handlers, GettersAnswerTheProperties) {
  const Handle c = add(client);
  const Handle anonymous = add(std::make_shared<HalvorClient>(std::nullopt, std::nullopt));
  const Handle f = add(flow);
  const Handle s = add(call);
  const Handle p = add(std::make_shared<PendingLogin>(
      "https://hs.example/sso", auth::PendingSignIn{"https://hs.example/sso", {}}));
  call->set_rang(true);
  const std::vector<std::tuple<std::string, Handle, std::string>> cases = {
      {"HalvorClient.userId", c, R"("@ann:example")"},
      {"HalvorClient.userId", anonymous, "null"},
      {"HalvorClient.session", c,
       R"({"homeserverUrl":"https://hs.example","userId":"@ann:example","deviceId":"DEV","accessToken":"tok"})"},
      {"HalvorClient.session", anonymous, R"({"code":"notSignedIn","message":"not signed in"})"},
      {"VerificationFlow.otherUserId", f, R"("@bob:example")"},
      {"VerificationFlow.isSelfVerification", f, "false"},
      {"CallSession.roomId", s, R"("!r:example")"},
      {"CallSession.serviceUrl", s, R"("https://rtc.example")"},
      {"CallSession.identity", s, R"("@ann:example:DEV")"},
      {"CallSession.rang", s, "true"},
      {"PendingLogin.url", p, R"("https://hs.example/sso")"},
  };
  for (const auto& [method, self, expected] : cases)
    EXPECT_EQ(answer(method, "[]", self), expected) << method;
}

TEST_F(Handlers, EverySubscriptionRegistersItsListenerAndAnswersNull) {
  const std::string c = std::to_string(add(client));
  const std::string t = std::to_string(add(timeline));
  const std::string f = std::to_string(add(flow));
  const std::string s = std::to_string(add(call));
  const std::vector<std::tuple<std::string, std::string, std::string>> watches = {
      {"HalvorClient.watchSyncState", "[1]", c},
      {"HalvorClient.watchLoadState", "[2]", c},
      {"HalvorClient.watchSession", "[3]", c},
      {"HalvorClient.watchRooms", "[20, 4]", c},
      {"HalvorClient.watchSpaces", "[5]", c},
      {"HalvorClient.watchAllSpaces", "[6]", c},
      {"HalvorClient.watchRoomDetails", R"(["!r", 7])", c},
      {"HalvorClient.watchRoomSections", "[8]", c},
      {"HalvorClient.watchRoomAccountData", R"(["t", 9])", c},
      {"HalvorClient.watchStateChanges", "[10]", c},
      {"HalvorClient.watchAccountData", R"(["t", 11])", c},
      {"HalvorClient.watchNotifications", "[12]", c},
      {"HalvorClient.watchOwnDevices", "[13]", c},
      {"HalvorClient.watchWidgets", R"(["!r", 14])", c},
      {"HalvorClient.watchEncryptionStatus", "[15]", c},
      {"HalvorClient.watchIdentityChanges", R"(["!r", 16])", c},
      {"HalvorClient.watchTrustChanges", "[17]", c},
      {"HalvorClient.watchVerificationRequests", "[18]", c},
      {"HalvorClient.watchCallMembers", R"(["!r", 19])", c},
      {"HalvorClient.watchIncomingCalls", "[20]", c},
      {"RoomTimeline.watch", "[21]", t},
      {"RoomTimeline.watchTyping", "[22]", t},
      {"VerificationFlow.watch", "[23]", f},
      {"CallSession.run", "[24]", s},
  };
  for (const auto& [method, args, self] : watches) {
    EXPECT_EQ(answer(method, args, std::stoull(self)), "null") << method;
  }
  // The built streams of the client and the typing stream need an account and end at once
  // for an object without one (the sync state, load state, session, room list, both space
  // lists, room details, room sections, room account data, state changes, account data,
  // notifications, own devices, widgets, encryption status, call members, incoming calls,
  // identity changes, verification requests, typing), as does the run of a call session or the
  // watch of a flow without one; the timeline's own stream and the stand-ins stay until
  // cancelled.
  constexpr std::size_t kStaying = 2;
  // The streams end on the runtime's threads: on a busy machine that can take a while.
  for (int i = 0; i < 5000 && driver.runtime().hub()->listener_count() > kStaying; ++i)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(driver.runtime().hub()->listener_count(), kStaying);
  for (ListenerId id = 1; id <= 24; ++id)
    driver.cancel(id);
  EXPECT_EQ(driver.runtime().hub()->listener_count(), 0u);
  // The cancelled streams end and let go of their objects: only the registry and the test hold
  // them again. Each object is let go of by its own stream, so wait for all of them.
  const auto all_let_go = [&] {
    return client.use_count() <= 2 && timeline.use_count() <= 2 && flow.use_count() <= 2 &&
           call.use_count() <= 2;
  };
  for (int i = 0; i < 5000 && !all_let_go(); ++i)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(client.use_count(), 2);
  EXPECT_EQ(timeline.use_count(), 2);
  EXPECT_EQ(flow.use_count(), 2);
  EXPECT_EQ(call.use_count(), 2);
  EXPECT_TRUE(driver.events().empty());
}

TEST_F(Handlers, AnEarlyCancellationKeepsASubscriptionFromStarting) {
  const Handle c = add(client);
  driver.cancel(7);
  EXPECT_EQ(answer("HalvorClient.watchTrustChanges", "[7]", c), "null");
  EXPECT_EQ(driver.runtime().hub()->listener_count(), 0u);
  EXPECT_FALSE(driver.runtime().hub()->has_early_cancel(7));
  EXPECT_EQ(answer("HalvorClient.watchTrustChanges", "[7]", c), "null");
  EXPECT_EQ(driver.runtime().hub()->listener_count(), 1u);
  driver.cancel(7);
  EXPECT_TRUE(listeners_gone());
}

// Takes every filter sent to it, as a running room list does, and has no list to apply them to.
boost::asio::awaitable<void> take_filters(RoomFilterReceiver filters) {
  for (;;)
    static_cast<void>(co_await filters.receive());
}

void Handlers::start_room_list_of_filters_only(ListenerId id) {
  const auto& hub = driver.runtime().hub();
  auto [sender, receiver] = make_room_filter_channel(hub->executor());
  const Listener listener{hub, id, hub->connection_epoch()};
  spawn_listener_task(listener, take_filters(std::move(receiver)), std::move(sender));
}

TEST_F(Handlers, SetFilterReachesOnlyARunningRoomList) {
  const Handle c = add(client);
  const std::string cancelled = sdk_error("this room list was cancelled");
  // A running room list needs an account and a started sync; its filter channel is what
  // `setFilter` reaches, so a list made of the channel alone stands in for it here.
  start_room_list_of_filters_only(5);
  EXPECT_EQ(answer("HalvorClient.watchRoomSections", "[6]", c), "null");
  EXPECT_EQ(answer("RoomListSubscription.setFilter", R"([5, {"kind": "people"}])", std::nullopt),
            "null");
  EXPECT_EQ(answer("RoomListSubscription.setFilter", R"([5, ["unread", "!space", null]])", 99),
            "null");
  EXPECT_EQ(answer("RoomListSubscription.setFilter", "[6, {}]", std::nullopt), cancelled);
  EXPECT_EQ(answer("RoomListSubscription.setFilter", "[7, {}]", std::nullopt), cancelled);
  EXPECT_EQ(
      answer("RoomListSubscription.setFilter", R"([5, {"kind": "loud"}])", std::nullopt),
      sdk_error(
          "invalid argument 2: unknown variant `loud`, expected one of `all`, `people`, `groups`, "
          "`unread`, `favourites`, `invites`"));
  EXPECT_EQ(answer("RoomListSubscription.setFilter", R"(["5", {}])", std::nullopt),
            sdk_error("invalid argument 1: invalid type: string \\\"5\\\", expected u64"));
  driver.cancel(5);
  EXPECT_EQ(answer("RoomListSubscription.setFilter", "[5, {}]", std::nullopt), cancelled);
  driver.cancel(6);
  EXPECT_TRUE(listeners_gone());
}

}  // namespace
}  // namespace halvorsine::rpc
