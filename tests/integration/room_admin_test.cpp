// Room settings and administration against the run's Synapse, through the core as the page
// drives it. User A is the program's account, signed in through a recording loopback proxy so
// that a test can see which requests went out; user B talks to the server by raw HTTP.

#include <string>
#include <vector>

#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;
using test_homeserver::percent_encode;

class RoomAdmin : public TwoUsers {
 protected:
  void SetUp() override {
    TwoUsers::SetUp();
    proxy_ = std::make_unique<sdk::sync::testing::LoopbackProxy>(server_.state().port);
    client_ = handle_of(call("HalvorClient.loginPassword",
                             args("http://127.0.0.1:" + std::to_string(proxy_->port()), a_.user_id,
                                  a_.password, "Halvorsine test", store_config("a"))));
    start_and_wait_synced(client_);
  }

  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  void expect_null(const std::string& method, const json& arguments) {
    const auto answer = client_call(method, arguments);
    EXPECT_TRUE(answer.ok && answer.value.is_null()) << method << ": " << answer.value;
  }

  void expect_error(const Answer& answer, const std::string& code, const std::string& message) {
    EXPECT_FALSE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("code", ""), code) << answer.value;
    EXPECT_NE(answer.value.value("message", "").find(message), std::string::npos) << answer.value;
  }

  // A room that A created (by raw HTTP) and that the program's store holds.
  std::string own_room(const json& options) {
    const auto room_id = create_room(a_.access_token, options);
    EXPECT_TRUE(poll_until([&] { return client_call("localRoomSettings", args(room_id)).ok; }));
    return room_id;
  }

  json settings(const std::string& room_id) {
    const auto answer = client_call("roomSettings", args(room_id));
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value;
  }

  // Polls a method until its answer satisfies `done`; answers the last one.
  json poll_value(const std::string& method, const json& arguments,
                  const std::function<bool(const json&)>& done) {
    json value;
    poll_until([&] {
      const auto answer = client_call(method, arguments);
      value = answer.value;
      return answer.ok && done(value);
    });
    return value;
  }

  std::string server_name() const { return a_.user_id.substr(a_.user_id.find(':') + 1); }

  std::unique_ptr<sdk::sync::testing::LoopbackProxy> proxy_;
  std::uint64_t client_ = 0;
};

TEST_F(RoomAdmin, SettingsStartAtTheServersDefaultsAndFollowEachEdit) {
  const auto room_id = own_room({{"preset", "private_chat"}, {"name", "Admin room"}});
  const auto start = settings(room_id);
  EXPECT_EQ(start.at("roomId"), room_id);
  EXPECT_EQ(start.at("name"), "Admin room");
  EXPECT_EQ(start.at("joinRule"), "invite");
  EXPECT_EQ(start.at("historyVisibility"), "shared");
  EXPECT_EQ(start.at("guestAccess"), true);  // the private-chat preset lets guests in
  EXPECT_EQ(start.at("published"), false);
  EXPECT_EQ(start.at("encrypted"), false);
  EXPECT_EQ(start.at("federate"), true);
  EXPECT_EQ(start.at("creators"), json::array({a_.user_id}));
  EXPECT_TRUE(start.at("tombstone").is_null());
  // From room version 12 on the creator's power is its own, outside the users map.
  if (start.at("roomVersion") != "12") {
    EXPECT_EQ(start.at("powerLevels").at("users").at(a_.user_id), 100);
  }

  expect_null("setJoinRule", args(room_id, "public", json::array({"!ignored:x"})));
  expect_null("setHistoryVisibility", args(room_id, "joined"));
  expect_null("setGuestAccess", args(room_id, false));
  auto edited = settings(room_id);
  EXPECT_EQ(edited.at("joinRule"), "public");
  EXPECT_EQ(edited.at("joinAllowedSpaces"), json::array());
  EXPECT_EQ(edited.at("historyVisibility"), "joined");
  EXPECT_EQ(edited.at("guestAccess"), false);

  // Knocking with space members let in keeps its allow list, as a restricted rule does.
  const auto space = create_room(a_.access_token, {{"creation_content", {{"type", "m.space"}}}});
  expect_null("setJoinRule", args(room_id, "knock_restricted", json::array({space})));
  edited = settings(room_id);
  EXPECT_EQ(edited.at("joinRule"), "knock_restricted");
  EXPECT_EQ(edited.at("joinAllowedSpaces"), json::array({space}));

  // The local snapshot follows once sync has stored the edits; it knows no directory facts.
  const auto local = poll_value("localRoomSettings", args(room_id), [](const json& value) {
    return value.at("joinRule") == "knock_restricted";
  });
  EXPECT_EQ(local.at("historyVisibility"), "joined");
  EXPECT_EQ(local.at("localAliases"), json::array());

  expect_error(client_call("roomSettings", args("!unknown:example.org")), "unknownRoom",
               "!unknown:example.org");
  expect_error(client_call("setJoinRule", args("not a room", "public", json::array())), "invalidId",
               "");
}

TEST_F(RoomAdmin, PublishingEncryptionAvatarAndAddresses) {
  const auto room_id = own_room({{"preset", "public_chat"}});
  expect_null("setPublished", args(room_id, true));
  EXPECT_EQ(settings(room_id).at("published"), true);
  expect_null("setPublished", args(room_id, false));
  EXPECT_EQ(settings(room_id).at("published"), false);

  const std::string encryption_put =
      "PUT " + build_path("/_matrix/client/v3/rooms", {room_id, "state", "m.room.encryption"});
  expect_null("enableEncryption", args(room_id));
  EXPECT_EQ(settings(room_id).at("encrypted"), true);
  EXPECT_EQ(proxy_->sent_count(encryption_put), 1u);
  expect_null("enableEncryption", args(room_id));  // already encrypted: nothing is sent
  EXPECT_EQ(proxy_->sent_count(encryption_put), 1u);

  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room_id, "state", "m.room.avatar", ""}),
     {{"url", "mxc://example.org/picture"}});
  EXPECT_EQ(settings(room_id).at("avatarUrl"), "mxc://example.org/picture");
  expect_null("removeRoomAvatar", args(room_id));
  EXPECT_TRUE(settings(room_id).at("avatarUrl").is_null());

  const std::string alias = "#admin-" + a_.localpart + ":" + server_name();
  const std::string second = "#second-" + a_.localpart + ":" + server_name();
  expect_null("addRoomAlias", args(room_id, alias));
  expect_null("addRoomAlias", args(room_id, second));
  expect_null("setCanonicalAlias", args(room_id, alias, json::array({second})));
  auto addressed = settings(room_id);
  EXPECT_EQ(addressed.at("canonicalAlias"), alias);
  EXPECT_EQ(addressed.at("altAliases"), json::array({second}));
  EXPECT_EQ(addressed.at("localAliases").size(), 2u) << addressed;

  // The alias in use is refused by the server; a malformed one before anything is sent.
  const auto taken = client_call("addRoomAlias", args(room_id, alias));
  EXPECT_EQ(taken.value.value("code", ""), "matrix") << taken.value;
  expect_error(client_call("setCanonicalAlias", args(room_id, "", json::array())), "invalidId", "");

  expect_null("removeRoomAlias", args(second));
  expect_null("setCanonicalAlias", args(room_id, nullptr, json::array()));
  addressed = settings(room_id);
  EXPECT_EQ(addressed.at("localAliases"), json::array({alias}));
  EXPECT_TRUE(addressed.at("canonicalAlias").is_null());
  EXPECT_EQ(addressed.at("altAliases"), json::array());
}

TEST_F(RoomAdmin, OnePowerLevelChangesAndAnUpgradeLeavesATombstone) {
  const auto room_id = own_room({{"preset", "public_chat"}});
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room_id}));

  const auto before = settings(room_id).at("powerLevels");
  expect_null("setPowerLevel", args(room_id, b_.user_id, 50.9));
  auto levels = settings(room_id).at("powerLevels");
  EXPECT_EQ(levels.at("users").at(b_.user_id), 50);
  levels["users"].erase(b_.user_id);
  EXPECT_EQ(levels, before);  // nothing else moved

  // At the default level the entry goes instead of being written.
  expect_null("setPowerLevel", args(room_id, b_.user_id, 0));
  EXPECT_EQ(settings(room_id).at("powerLevels"), before);

  expect_error(client_call("setPowerLevel", args(room_id, b_.user_id, 9007199254740992.0)),
               "invalidId", "power level out of range");
  expect_error(client_call("setPowerLevel", args(room_id, "not a user", 1e300)), "invalidId", "");

  const auto replacement = client_call("upgradeRoom", args(room_id, "10"));
  ASSERT_TRUE(replacement.ok) << replacement.value;
  ASSERT_TRUE(replacement.value.is_string());
  const auto tombstone = settings(room_id).at("tombstone");
  EXPECT_EQ(tombstone.at("replacementRoom"), replacement.value) << tombstone;
  expect_error(client_call("upgradeRoom", args(room_id, "has space")), "invalidId", "");
}

TEST_F(RoomAdmin, KnocksAreSeenAcceptedRejectedAndBansLifted) {
  const std::string alias_local = "knock-" + a_.localpart;
  const auto room_id =
      own_room({{"preset", "private_chat"},
                {"room_alias_name", alias_local},
                {"initial_state", json::array({{{"type", "m.room.join_rules"},
                                                {"state_key", ""},
                                                {"content", {{"join_rule", "knock"}}}}})}});
  const std::string alias = "#" + alias_local + ":" + server_name();
  const auto knock_path = build_path("/_matrix/client/v3/knock", {alias});

  const auto has_member = [](const std::string& user) {
    return [user](const json& list) {
      for (const auto& entry : list)
        if (entry.at("userId") == user)
          return true;
      return false;
    };
  };

  as(b_.access_token, "POST", knock_path, {{"reason", "let me in"}});
  const auto knocking =
      poll_value("membersInState", args(room_id, "knock"), has_member(b_.user_id));
  ASSERT_EQ(knocking.size(), 1u) << knocking;
  EXPECT_EQ(knocking[0].at("reason"), "let me in");
  expect_null("acceptKnock", args(room_id, b_.user_id));
  poll_value("membersInState", args(room_id, "invite"), has_member(b_.user_id));

  // B turns the invite down and knocks again; this time A turns the knock away.
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room_id, "leave"}));
  as(b_.access_token, "POST", knock_path);
  poll_value("membersInState", args(room_id, "knock"), has_member(b_.user_id));
  expect_null("rejectKnock", args(room_id, b_.user_id, "not now"));
  poll_value("membersInState", args(room_id, "leave"), has_member(b_.user_id));

  expect_null("ban", args(room_id, b_.user_id, "spam"));
  const auto banned = poll_value("membersInState", args(room_id, "ban"), has_member(b_.user_id));
  EXPECT_EQ(banned[0].at("reason"), "spam");
  expect_null("unban", args(room_id, b_.user_id, nullptr));
  poll_value("membersInState", args(room_id, "ban"), [](const json& list) { return list.empty(); });
  // Only the exact word selects: anything else lists those who left.
  EXPECT_TRUE(has_member(b_.user_id)(client_call("membersInState", args(room_id, "BAN")).value));

  // A knocks on B's room by its alias and is answered its id.
  const std::string b_alias_local = "knock-" + b_.localpart;
  const auto b_room = create_room(
      b_.access_token, {{"preset", "private_chat"},
                        {"room_alias_name", b_alias_local},
                        {"initial_state", json::array({{{"type", "m.room.join_rules"},
                                                        {"state_key", ""},
                                                        {"content", {{"join_rule", "knock"}}}}})}});
  const auto knocked = client_call("knock", args("#" + b_alias_local + ":" + server_name(), nullptr,
                                                 json::array({"not a server!", server_name()})));
  ASSERT_TRUE(knocked.ok) << knocked.value;
  EXPECT_EQ(knocked.value, b_room);
  // The room is known as knocked at once, before sync tells.
  EXPECT_TRUE(client_call("localRoomSettings", args(b_room)).ok);
  expect_error(client_call("knock", args("room", nullptr, json::array())), "invalidId", "");
}

TEST_F(RoomAdmin, ReportsAreAcceptedAndAUsersMessagesAreClearedAtOnce) {
  const auto room_id = own_room({{"preset", "public_chat"}});
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room_id}));
  std::vector<std::string> sent;
  for (int i = 0; i < 8; ++i)
    sent.push_back(send_message(b_.access_token, room_id,
                                {{"msgtype", "m.text"}, {"body", "spam " + std::to_string(i)}}));
  // Only A's own device lists them once sync has cached them; the timeline caches them.
  ASSERT_TRUE(client_call("timeline", args(room_id)).ok);
  const auto listed = poll_value("recentUserMessages", args(room_id, b_.user_id),
                                 [&](const json& ids) { return ids.size() == sent.size(); });
  EXPECT_EQ(listed, json(sent));
  EXPECT_EQ(client_call("recentUserMessages", args(room_id, a_.user_id)).value, json::array());

  expect_null("reportEvent", args(room_id, sent[0], "spam"));
  expect_null("reportEvent", args(room_id, sent[1], nullptr));
  expect_null("reportRoom", args(room_id, "a spam room"));
  const auto unknown_event = client_call(
      "reportEvent", args(room_id, "$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", nullptr));
  EXPECT_EQ(unknown_event.value.value("code", ""), "matrix") << unknown_event.value;
  expect_error(client_call("reportEvent", args("!unknown:x", "bad", nullptr)), "invalidId", "");

  expect_error(client_call("redactEvents", args(room_id, json::array({sent[0], "bad"}), nullptr)),
               "invalidId", "");
  expect_null("redactEvents", args(room_id, listed, "spam"));
  const auto after = poll_value("recentUserMessages", args(room_id, b_.user_id),
                                [](const json& ids) { return ids.empty(); });
  EXPECT_EQ(after, json::array());
  expect_null("redactEvents", args(room_id, json::array(), nullptr));
}

TEST_F(RoomAdmin, WidgetsAreAddedListedWatchedAndRemoved) {
  const auto room_id = own_room({{"preset", "private_chat"}});
  constexpr std::uint64_t kWatch = 41;
  ASSERT_TRUE(client_call("watchWidgets", args(room_id, kWatch)).ok);
  wait_until([&] { return !driver_.events_for(kWatch).empty(); });
  EXPECT_EQ(json::parse(driver_.events_for(kWatch).front()), json::array());

  const auto id = client_call(
      "setWidget", args(room_id, nullptr, "  Pad ", " HTTPS://Pad.Example.ORG?u=$matrix_user_id "));
  ASSERT_TRUE(id.ok) << id.value;
  EXPECT_EQ(id.value.get<std::string>().size(), 43u);
  const auto listed = client_call("widgets", args(room_id));
  ASSERT_EQ(listed.value.size(), 1u) << listed.value;
  const auto widget = listed.value[0];
  EXPECT_EQ(widget.at("id"), id.value);
  EXPECT_EQ(widget.at("name"), "Pad");
  EXPECT_EQ(widget.at("url"), "https://pad.example.org/?u=$matrix_user_id");
  EXPECT_EQ(widget.at("creator"), a_.user_id);
  wait_until([&] {
    return !driver_.events_for(kWatch).empty() &&
           json::parse(driver_.events_for(kWatch).back()).size() == 1;
  });

  const auto url = client_call("widgetUrl", args(room_id, widget, "light", "en"));
  EXPECT_EQ(url.value, "https://pad.example.org/?u=" + percent_encode(a_.user_id)) << url.value;

  expect_error(client_call("setWidget", args(room_id, nullptr, "x", "wss://pad.example.org")),
               "invalidId", "widgets must be web pages");
  expect_null("removeWidget", args(room_id, id.value));
  EXPECT_EQ(client_call("widgets", args(room_id)).value, json::array());
  wait_until([&] { return json::parse(driver_.events_for(kWatch).back()).empty(); });
}

// A widget's address is read by every member's client: the core writes only what the page
// would open (https; plain http only to loopback, and only where a test allows it), never a
// user name or password. Empty names are refused too. Nothing refused reaches the server.
TEST_F(RoomAdmin, WidgetAddressesAndEmptyNamesAreRefusedBeforeAnythingIsSent) {
  const auto room_id = own_room({{"preset", "private_chat"}});
  const std::string widget_puts =
      "PUT " + build_path("/_matrix/client/v3/rooms", {room_id, "state", "m.room.widget"});
  const std::string loopback_page = "http://127.0.0.1:" + std::to_string(proxy_->port()) + "/w";
  const struct {
    std::string url;
    const char* message;
  } refused[] = {
      {"http://pad.example.org/", "widgets must be https pages"},
      {"HTTP://Pad.Example.ORG:80/x", "widgets must be https pages"},
      {"https://user:pw@pad.example.org/", "must not carry a user name"},
      {"https://user@pad.example.org/", "must not carry a user name"},
      {"http://user:pw@127.0.0.1/", "must not carry a user name"},
      {loopback_page, "widgets must be https pages"},
  };
  const auto refuse_all = [&](const char* when) {
    for (const auto& [url, message] : refused) {
      if (url == loopback_page && std::string(when) == "loopback allowed")
        continue;
      SCOPED_TRACE(std::string(when) + ": " + url);
      expect_error(client_call("setWidget", args(room_id, nullptr, "w", url)), "invalidId",
                   message);
    }
  };
  refuse_all("the program's setting");

  const auto empty = [&](const char* method, const json& arguments, const char* what) {
    SCOPED_TRACE(method);
    expect_error(client_call(method, arguments), "invalidId",
                 std::string("the ") + what + " is empty");
  };
  empty("setWidget", args(room_id, "", "w", "https://pad.example.org"), "widget id");
  empty("removeWidget", args(room_id, ""), "widget id");
  empty("setStateEvent", args(room_id, "", "k", json{{"v", 1}}), "event type");
  empty("stateEvent", args(room_id, "", "k"), "event type");
  empty("sendEvent", args(room_id, "", json{{"v", 1}}), "event type");
  empty("setRoomAccountData", args(room_id, "", json{{"v", 1}}), "account data type");
  EXPECT_EQ(proxy_->sent_count(widget_puts), 0u);
  EXPECT_EQ(proxy_->sent_count("/state//"), 0u);
  EXPECT_EQ(proxy_->sent_count("/send//"), 0u);
  EXPECT_EQ(proxy_->sent_count("/account_data/ "), 0u);

  // Under the tests' setting, a page on loopback is written; the other shapes still are not.
  auto environment = client::client_environment();
  environment.loopback_http_widgets = true;
  client::set_client_environment(environment);
  const auto written = client_call("setWidget", args(room_id, nullptr, "w", loopback_page));
  ASSERT_TRUE(written.ok) << written.value;
  refuse_all("loopback allowed");
  EXPECT_EQ(proxy_->sent_count(widget_puts), 1u);
}

// Hostile texts from the page stay inside the one path segment they were given for: each call
// sends at most its one request, on its own endpoint, or is refused before sending anything.
TEST_F(RoomAdmin, HostileSegmentsStayOnTheirEndpoints) {
  const auto room_id = own_room({{"preset", "private_chat"}});
  // The path builder's own table, with a way out to the server's admin area.
  using namespace std::string_literals;
  const std::vector<std::string> hostile = {"",
                                            ".",
                                            "..",
                                            "...",
                                            "../",
                                            "../../admin",
                                            "a/b",
                                            "%2F",
                                            "100%",
                                            "?x=1",
                                            "#frag",
                                            "a b+c&d",
                                            "ü€😀",
                                            "!room:example.org",
                                            "@alice:example.org",
                                            "$abc/def+ghi",
                                            "../../_synapse/admin/v1",
                                            "a\0b\r\n"s};
  const auto room_path = [&](std::string_view type, std::string_view key) {
    return build_path("/_matrix/client/v3/rooms", {room_id, "state", type, key});
  };
  // One request on `path` when the call reached the server (answered, or refused by it), none
  // when the core refused it first.
  const auto expect_on_endpoint = [&](const Answer& answer, const std::string& request_line,
                                      const std::string& text) {
    const bool sent = answer.ok || answer.value.value("code", "") == "matrix";
    EXPECT_EQ(proxy_->sent_count(request_line), sent ? 1u : 0u) << text << ": " << answer.value;
    return sent;
  };
  std::size_t state_sent = 0;
  std::size_t alias_sent = 0;
  const std::string account_data =
      build_path("/_matrix/client/v3/user", {a_.user_id, "rooms", room_id, "account_data"});
  for (const auto& text : hostile) {
    SCOPED_TRACE(percent_encode(text));
    // As a state key and as an event type, written and read back.
    const json content = {{"v", 1}};
    state_sent += expect_on_endpoint(
        client_call("setStateEvent", args(room_id, "org.halvorsine.probe", text, content)),
        "PUT " + room_path("org.halvorsine.probe", text) + " ", text);
    state_sent += expect_on_endpoint(
        client_call("setStateEvent", args(room_id, "org.halvorsine.probe." + text, "k", content)),
        "PUT " + room_path("org.halvorsine.probe." + text, "k") + " ", text);
    expect_on_endpoint(client_call("stateEvent", args(room_id, "org.halvorsine.probe", text)),
                       "GET " + room_path("org.halvorsine.probe", text) + " ", text);
    expect_on_endpoint(client_call("stateEvent", args(room_id, text, "k")),
                       "GET " + room_path(text, "k") + " ", text);

    expect_on_endpoint(client_call("setRoomAccountData", args(room_id, text, json::object())),
                       "PUT " + account_data + "/" + percent_encode(text) + " ", text);

    // As a widget id, the text is the state key of the widget's event; an empty id is refused.
    EXPECT_EQ(expect_on_endpoint(
                  client_call("setWidget", args(room_id, text, "w", "https://example.org")),
                  "PUT " + room_path("m.room.widget", text) + " ", text),
              !text.empty());

    // As an alias's localpart: it reaches the alias directory only, encoded.
    const std::string alias = "#" + text + ":" + server_name();
    const auto directory = build_path("/_matrix/client/v3/directory/room", {alias});
    alias_sent += expect_on_endpoint(client_call("addRoomAlias", args(room_id, alias)),
                                     "PUT " + directory + " ", text);
    alias_sent += expect_on_endpoint(client_call("resolveAlias", args(alias)),
                                     "GET " + directory + " ", text);
    alias_sent += expect_on_endpoint(client_call("removeRoomAlias", args(alias)),
                                     "DELETE " + directory + " ", text);
  }
  // The texts are legal state keys and types: the server took (or refused) every write.
  EXPECT_EQ(state_sent, 2 * hostile.size());
  // The alias grammar refuses some texts before anything is sent; most reach the directory.
  EXPECT_GT(alias_sent, 2 * hostile.size());
  // What the server holds is exactly what was written, under the key it was written with.
  const auto stored = client_call("stateEvent", args(room_id, "org.halvorsine.probe", "../"));
  EXPECT_EQ(stored.value, json({{"v", 1}})) << stored.value;
  EXPECT_EQ(proxy_->sent_count(" /_matrix/client/v3/admin"), 0u);
  EXPECT_EQ(proxy_->sent_count(" /admin"), 0u);
  EXPECT_EQ(proxy_->sent_count(" /_synapse"), 0u);
}

}  // namespace
}  // namespace halvorsine::integration
