// Room actions and details against the run's Synapse, through the core as the page drives it:
// user A is the program's account; user B talks to the server by raw HTTP.

#include <chrono>
#include <functional>
#include <thread>

#include "core/client/halvor_client.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/rooms/room_store.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/signed_in_stand_in.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::build_path;
using test_homeserver::RegisteredUser;

// Fixture whose tests act through the core as A and change the room from outside as B. Calls
// through `client_` answer directly, but what raw HTTP changes reaches the program's store only by
// sync. So the tests wait for the store or poll the details before relying on such a change, and
// read the server directly where they check what the core wrote.
class RoomOps : public TwoUsers {
 protected:
  // Sync starts here, so each test begins with a syncing client. `expect_null` does not stop a
  // test: a failed start is recorded and the test body still runs.
  void SetUp() override {
    TwoUsers::SetUp();
    client_ = sign_in_a();
    expect_null(call("HalvorClient.startSync", args(), client_));
  }

  // `method` is the bare name: "leave" becomes "HalvorClient.leave", called on the object
  // `client_`.
  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  // Success without a value. A failure is reported at these lines, not at the caller's, so the
  // streamed value is the main hint to which call it was.
  static void expect_null(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << answer.value;
  }

  // An error object without a code is compared as an empty string, so it fails the check instead
  // of throwing.
  static void expect_error(const Answer& answer, const std::string& code) {
    EXPECT_FALSE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("code", ""), code) << answer.value;
  }

  // Hides the base's `create_room`, which takes a token. The base call must stay qualified: the
  // plain name would find this method again, and a token is no `RegisteredUser`.
  std::string create_room(const RegisteredUser& creator, const json& options) {
    return TwoUsers::create_room(creator.access_token, options);
  }

  // The state key is empty, as for a room's single topic or power levels. A state event replaces
  // the earlier content as a whole, so `content` must name whatever has to stay, such as the kick
  // level when only a user's level changes.
  void set_state(const RegisteredUser& user, const std::string& room_id, const std::string& type,
                 const json& content) {
    as(user.access_token, "PUT",
       build_path("/_matrix/client/v3/rooms", {room_id, "state", type, ""}), content);
  }

  // Returns once the request is done. The invitation reaches A's store by a later sync, so a test
  // that needs it there waits for the membership first.
  void invite(const RegisteredUser& inviter, const std::string& room_id, const std::string& user) {
    as(inviter.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room_id, "invite"}),
       {{"user_id", user}});
  }

  // The token of the program's own session, for raw requests on A's account data. It comes from a
  // core call, so sign-in must have succeeded.
  std::string a_token() {
    return client_call("session", args()).value.at("accessToken").get<std::string>();
  }

  // Polls `method` with `arguments` until its answer satisfies `done` (at most a minute); answers
  // the last answer.
  Answer poll(const std::string& method, const json& arguments,
              const std::function<bool(const Answer&)>& done) {
    // Lives outside the lambda so that the last try survives it. A timeout is no failure here: the
    // result of `poll_until` is dropped, and the caller has to check the answer it gets.
    Answer answer;
    poll_until([&] {
      answer = client_call(method, arguments);
      return done(answer);
    });
    return answer;
  }

  // `done` sees only successful answers. An error's value lacks the detail fields, and a predicate
  // reading them with `at` would throw instead of trying again.
  Answer details_when(const std::string& room_id, const std::function<bool(const json&)>& done) {
    return poll("roomDetails", args(room_id),
                [&](const Answer& answer) { return answer.ok && done(answer.value); });
  }

  // The own membership of a room as the account's store holds it; none for a room it does not
  // hold.
  std::optional<sdk::rooms::Membership> stored_membership(const std::string& room_id) {
    // Reads the store inside the program instead of asking through a call. Each step that finds
    // nothing passes a null on, so a poll that comes too early gets "no membership" and tries
    // again.
    auto object = std::dynamic_pointer_cast<client::HalvorClient>(
        driver_.runtime().hub()->find_object(client_));
    // Without an object the state is made an error, so the next line needs a single test for both
    // a missing client and a client without state.
    auto state = object ? object->state() : unexpected(rpc::CoreError::sdk("gone"));
    auto store = state ? (*state)->client->room_store() : nullptr;
    auto info = store ? store->room(room_id) : std::nullopt;
    return info ? std::optional(info->membership) : std::nullopt;
  }

  // A room the store does not hold has no membership and equals no wanted value. Waiting for
  // `leave` therefore needs the store to keep the room after it was left; a dropped room would
  // time out and give false.
  bool wait_for_membership(const std::string& room_id, sdk::rooms::Membership wanted) {
    return poll_until([&] { return stored_membership(room_id) == wanted; });
  }

  std::uint64_t client_ = 0;
};

TEST_F(RoomOps, AnInviteFromBIsReadAcceptedAndTheRoomLeft) {
  const auto room_id = create_room(b_, {{"preset", "private_chat"}, {"name", "B's room"}});
  invite(b_, room_id, a_.user_id);
  // Fatal on failure, since the rest of the test needs the invitation in the store.
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::invite));

  const auto info = client_call("inviteInfo", args(room_id));
  ASSERT_TRUE(info.ok) << info.value;
  EXPECT_EQ(info.value.at("inviterId"), b_.user_id);
  EXPECT_EQ(info.value.at("inviterName"), b_.localpart) << info.value;  // the server's default
  // The stripped invite carries no time and nothing of the room is cached yet.
  EXPECT_TRUE(info.value.at("timestamp").is_null()) << info.value;

  // State goes only into joined rooms: refused before anything is sent.
  expect_error(client_call("setRoomTopic", args(room_id, "from an invitee")), "sdk");

  expect_null(client_call("acceptInvite", args(room_id)));
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));
  const auto details =
      details_when(room_id, [](const json& d) { return d.at("memberCount") == 2; });
  EXPECT_EQ(details.value.at("name"), "B's room") << details.value;
  EXPECT_EQ(details.value.at("memberCount"), 2) << details.value;

  // The room is joined by now, so a second accept breaks the rule that the message names. The
  // invitation's details are refused for the same room just after.
  const auto again = client_call("acceptInvite", args(room_id));
  expect_error(again, "sdk");
  EXPECT_NE(again.value.value("message", "").find("Invited or Left"), std::string::npos)
      << again.value;
  expect_error(client_call("inviteInfo", args(room_id)), "sdk");

  expect_null(client_call("leave", args(room_id)));
  EXPECT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::leave));
}

TEST_F(RoomOps, DecliningAnInviteLeavesTheRoomAndJoinTakesAnAliasThroughValidServers) {
  const auto declined = create_room(b_, {{"preset", "private_chat"}});
  invite(b_, declined, a_.user_id);
  ASSERT_TRUE(wait_for_membership(declined, sdk::rooms::Membership::invite));
  expect_null(client_call("declineInvite", args(declined)));
  EXPECT_TRUE(wait_for_membership(declined, sdk::rooms::Membership::leave));

  // Built on B's name, which is unique on the server, so the alias does not clash with one from
  // another test. For a localpart `bob` it is `#opsbob:` and the server name.
  const std::string alias_name = "ops" + b_.localpart;
  const auto room_id =
      create_room(b_, {{"preset", "public_chat"}, {"room_alias_name", alias_name}});
  const std::string alias = "#" + alias_name + ":" + server_.server_name();
  // One usable server name and one malformed one: the bad entry must not make the whole join fail.
  // The answer is the room's id, not the alias that was given.
  const auto joined =
      client_call("join", args(alias, json::array({server_.server_name(), "not a server"})));
  ASSERT_TRUE(joined.ok) << joined.value;
  EXPECT_EQ(joined.value, room_id);
  EXPECT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));

  // Without a leading `!` or `#` the text is neither a room id nor an alias.
  const auto bad = client_call("join", args("room-without-sigil", nullptr));
  expect_error(bad, "invalidId");
  EXPECT_TRUE(bad.value.value("message", "").starts_with("invalid identifier: ")) << bad.value;
}

TEST_F(RoomOps, FavouritesTagsAndMarkedUnreadGoToTheRoomAccountData) {
  const auto token = a_token();
  // Tags belong to one user's account data, so A itself has to own this room and read it back. The
  // fixture's `create_room` takes a registered user; this request uses the token of the program's
  // session.
  const auto room_id =
      server_.request("POST", "/_matrix/client/v3/createRoom", token, {{"preset", "private_chat"}})
          .json()
          .at("room_id")
          .get<std::string>();
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));
  const auto tags_path =
      build_path("/_matrix/client/v3/user", {a_.user_id, "rooms", room_id, "tags"});
  // Asks the server, not the core, so a match shows that the call's change really arrived there.
  const auto tags_on_server = [&] {
    return server_.request("GET", tags_path, token).json().at("tags");
  };
  // Asks the core, whose view follows by sync, and so polls until the tags are exactly `wanted`.
  const auto tags_are = [&](const json& wanted) {
    return poll("roomTags", args(room_id),
                [&](const Answer& answer) { return answer.ok && answer.value == wanted; });
  };

  EXPECT_EQ(client_call("roomTags", args(room_id)).value, json::array());

  // A low-priority room that becomes a favourite loses the low-priority tag.
  ASSERT_EQ(server_.request("PUT", tags_path + "/m.lowpriority", token, json::object()).status,
            200u);
  // The tag was set behind the core's back. Waiting until the core shows it makes sure that
  // `setFavourite` starts from a room it knows as low-priority.
  tags_are(json::array({{{"name", "m.lowpriority"}, {"order", nullptr}}}));
  expect_null(client_call("setFavourite", args(room_id, true)));
  // Compares the whole tag object: a leftover `m.lowpriority` would fail here, as would an order
  // on the new tag.
  EXPECT_EQ(tags_on_server(), json({{"m.favourite", json::object()}}));
  const auto favourite =
      details_when(room_id, [](const json& d) { return d.at("isFavourite") == true; });
  EXPECT_EQ(favourite.value.at("isFavourite"), true) << favourite.value;
  EXPECT_EQ(tags_are(json::array({{{"name", "m.favourite"}, {"order", nullptr}}})).value,
            json::array({{{"name", "m.favourite"}, {"order", nullptr}}}));

  expect_null(client_call("setFavouriteOrder", args(room_id, 0.25)));
  EXPECT_EQ(tags_on_server(), json({{"m.favourite", {{"order", 0.25}}}}));
  // A null order removes the order but keeps the tag: `{"order": 0.25}` becomes an empty object
  // under `m.favourite`.
  expect_null(client_call("setFavouriteOrder", args(room_id, nullptr)));
  EXPECT_EQ(tags_on_server(), json({{"m.favourite", json::object()}}));

  expect_null(client_call("setFavourite", args(room_id, false)));
  EXPECT_EQ(tags_on_server(), json::object());

  expect_null(client_call("setMarkedUnread", args(room_id, true)));
  const auto unread =
      server_.request("GET",
                      build_path("/_matrix/client/v3/user",
                                 {a_.user_id, "rooms", room_id, "account_data", "m.marked_unread"}),
                      token);
  EXPECT_EQ(unread.json(), json({{"unread", true}})) << unread.body;
}

TEST_F(RoomOps, DetailsFollowThePowerLevelsAndTheServerRefusesAForbiddenKick) {
  // A's level of 50 just meets the kick level of 50, but is not enough to change the permissions.
  const auto room_id = create_room(
      b_, {{"preset", "public_chat"},
           {"topic", "first topic"},
           {"power_level_content_override", {{"kick", 50}, {"users", {{a_.user_id, 50}}}}}});
  ASSERT_TRUE(client_call("join", args(room_id, nullptr)).ok);

  auto details = details_when(room_id, [](const json& d) { return d.at("ownPowerLevel") == 50; });
  ASSERT_TRUE(details.ok) << details.value;
  EXPECT_EQ(details.value.at("id"), room_id);
  EXPECT_EQ(details.value.at("topic"), "first topic");
  EXPECT_EQ(details.value.at("isPublic"), true);
  EXPECT_EQ(details.value.at("isEncrypted"), false);
  EXPECT_EQ(details.value.at("pinnedEventIds"), json::array());
  EXPECT_EQ(details.value.at("permissions").at("kick"), true) << details.value;
  EXPECT_EQ(details.value.at("permissions").at("changePermissions"), false) << details.value;

  // One below the kick level: 49 against 50 turns the permission off. B is not listed under
  // `users` and can still send this, because the room version gives its creator unlimited power.
  set_state(b_, room_id, "m.room.power_levels", {{"kick", 50}, {"users", {{a_.user_id, 49}}}});
  details = details_when(room_id, [](const json& d) { return d.at("ownPowerLevel") == 49; });
  EXPECT_EQ(details.value.at("permissions").at("kick"), false) << details.value;

  // The core sends the kick although the details deny it, so the refusal is the server's: code
  // `matrix` with its errcode. A malformed user id, tried next, gives `invalidId` instead.
  const auto refused = client_call("kick", args(room_id, b_.user_id, nullptr));
  expect_error(refused, "matrix");
  EXPECT_EQ(refused.value.value("errcode", ""), "M_FORBIDDEN") << refused.value;
  expect_error(client_call("kick", args(room_id, "not-a-user", "why")), "invalidId");
}

TEST_F(RoomOps, WatchedDetailsComeAtOnceAndAgainWhenBChangesTheTopic) {
  const auto room_id = create_room(b_, {{"preset", "public_chat"}, {"topic", "before"}});
  ASSERT_TRUE(client_call("join", args(room_id, nullptr)).ok);
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));
  expect_null(client_call("watchRoomDetails", args(room_id, 41)));
  // Nothing has changed in the room since the watch began, so this event is the starting state
  // that a new watcher gets.
  const auto first = driver_.wait_for_events(41, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(json::parse(first.front()).at("id"), room_id);

  set_state(b_, room_id, "m.room.topic", {{"topic", "after"}});
  // Looks through all events, not just the last, since others may come before or after the one
  // with the new topic.
  EXPECT_TRUE(poll_until([&] {
    for (const auto& event : driver_.events_for(41))
      if (json::parse(event).at("topic") == "after")
        return true;
    return false;
  }));

  // A room the account does not know: the call answers null and the stream stays silent.
  expect_null(client_call("watchRoomDetails", args("!unknown:" + server_.server_name(), 42)));
  // Silence gives nothing to wait for, so a fixed pause leaves a wrong event time to arrive.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(driver_.events_for(42).empty());
}

TEST_F(RoomOps, MembersAreSortedByMembershipPowerAndName) {
  const auto c = server_.register_user();
  const auto d = server_.register_user();
  // D gets level 100 but is only invited, while C joins with the default level 0. This separates
  // the sort keys: by power alone D would come before A.
  const auto room_id = create_room(
      b_, {{"preset", "public_chat"},
           {"power_level_content_override", {{"users", {{a_.user_id, 50}, {d.user_id, 100}}}}}});
  ASSERT_TRUE(client_call("join", args(room_id, nullptr)).ok);
  as(c.access_token, "POST", build_path("/_matrix/client/v3/join", {room_id}));
  invite(b_, room_id, d.user_id);
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));

  const auto members = client_call("members", args(room_id));
  ASSERT_TRUE(members.ok) << members.value;
  std::vector<std::string> order;
  for (const auto& member : members.value)
    order.push_back(member.at("userId"));
  // The joined members come first, by falling power: B unlimited, A 50, C 0. D follows with 100,
  // because membership counts before power.
  EXPECT_EQ(order, (std::vector<std::string>{b_.user_id, a_.user_id, c.user_id, d.user_id}))
      << members.value;
  // B created the room, whose version gives its creator unlimited power: no level, listed first.
  EXPECT_EQ(members.value.front().at("powerLevel"), nullptr);
  EXPECT_EQ(members.value.back().at("isInvite"), true);
  EXPECT_EQ(members.value.back().at("powerLevel"), 100);
  EXPECT_EQ(members.value.at(2).at("powerLevel"), 0);
}

TEST_F(RoomOps, NameAndTopicAreSetAndShownInTheDetails) {
  const auto room_id = create_room(b_, {{"preset", "public_chat"}});
  ASSERT_TRUE(client_call("join", args(room_id, nullptr)).ok);
  ASSERT_TRUE(wait_for_membership(room_id, sdk::rooms::Membership::join));
  // B lets every member change the state.
  set_state(b_, room_id, "m.room.power_levels", {{"state_default", 0}, {"events_default", 0}});
  expect_null(client_call("setRoomName", args(room_id, "Renamed")));
  expect_null(client_call("setRoomTopic", args(room_id, "A new topic")));
  // Name and topic are two separate state events, so one can arrive before the other; the
  // predicate waits for both.
  const auto details = details_when(room_id, [](const json& d) {
    return d.at("name") == "Renamed" && d.at("topic") == "A new topic";
  });
  EXPECT_EQ(details.value.at("name"), "Renamed") << details.value;
  // Checks the topic's text block in the event on the server, which the core's details do not
  // show.
  const auto topic = server_.request(
      "GET", build_path("/_matrix/client/v3/rooms", {room_id, "state", "m.room.topic", ""}),
      b_.access_token);
  EXPECT_EQ(topic.json().at("m.topic").at("m.text").at(0).at("body"), "A new topic") << topic.body;
}

TEST_F(RoomOps, DirectorySearchesAskTheHomeserverAndFindAUser) {
  // B publishes a room in the directory; A finds it by a word of its name. (The mapping of
  // every field is tested against a stand-in below.)
  const std::string word = "Lighthouse" + b_.localpart;
  const auto published = create_room(
      b_, {{"preset", "public_chat"}, {"visibility", "public"}, {"name", word + " keepers"}});
  // Polls until the room turns up in the directory. The word contains B's localpart, so other
  // published rooms do not match and exactly one entry is expected.
  const auto rooms = poll("searchPublicRooms", args(word, nullptr, nullptr),
                          [](const Answer& a) { return a.ok && !a.value.empty(); });
  ASSERT_TRUE(rooms.ok) << rooms.value;
  ASSERT_EQ(rooms.value.size(), 1u) << rooms.value;
  EXPECT_EQ(rooms.value.at(0).at("id"), published) << rooms.value;
  EXPECT_EQ(rooms.value.at(0).at("name"), word + " keepers") << rooms.value;
  EXPECT_EQ(rooms.value.at(0).at("joinRule"), "public") << rooms.value;

  const auto users = poll("searchUsers", args(b_.localpart, nullptr),
                          [](const Answer& a) { return a.ok && !a.value.empty(); });
  ASSERT_TRUE(users.ok) << users.value;
  ASSERT_FALSE(users.value.empty());
  EXPECT_EQ(users.value.at(0).at("userId"), b_.user_id);
  EXPECT_EQ(users.value.at(0).at("displayName"), b_.localpart);

  // An empty server name is not the same as none: null asks the own homeserver, while "" is
  // refused as malformed.
  const auto bad_server = client_call("searchPublicRooms", args("x", "", nullptr));
  expect_error(bad_server, "invalidId");
}

// Two kinds of refusal: a well-formed id of a room that the account lacks gives `unknownRoom`,
// while text that is no room id, an alias included, gives `invalidId`.
TEST_F(RoomOps, RoomLookupsFailWithTheCoreErrors) {
  const std::string unknown = "!unknown:" + server_.server_name();
  const auto missing = client_call("roomDetails", args(unknown));
  expect_error(missing, "unknownRoom");
  EXPECT_EQ(missing.value.value("message", ""), "unknown room " + unknown);
  expect_error(client_call("members", args("#alias:" + server_.server_name())), "invalidId");
  // The room is looked up before the user id is read.
  expect_error(client_call("kick", args(unknown, "not-a-user", nullptr)), "unknownRoom");
  expect_error(client_call("setFavourite", args(unknown, true)), "unknownRoom");
  expect_error(client_call("leave", args("not-a-room")), "invalidId");
}

// The public room directory as a stand-in gives it, for the request's fields and the mapping of
// entries that this server's directory cannot show.
class DirectoryStandIn : public SignedInStandIn {
 protected:
  // The body of the last request to the directory.
  json last_directory_request() const { return last_request("/_matrix/client/v3/publicRooms"); }

  // Hands back the raw answer, so that tests can check successes and refusals alike.
  Answer search(const json& arguments) {
    return call("HalvorClient.searchPublicRooms", arguments, client_);
  }
};

TEST_F(DirectoryStandIn, EntriesKeepTheServersOrderWithDefaultsForWhatTheyLeaveOut) {
  // The first entry fills every field; the second leaves out the optional ones. Its missing join
  // rule becomes "public", its missing room type makes it no space, and the missing texts become
  // null.
  const json chunk = json::parse(R"([
    {"room_id": "!space:x", "num_joined_members": 7, "room_type": "m.space", "join_rule": "knock",
     "world_readable": true, "guest_can_join": true, "canonical_alias": "#s:x", "name": "S",
     "topic": "T", "avatar_url": "mxc://x/a"},
    {"room_id": "!plain:x", "num_joined_members": 1, "world_readable": false,
     "guest_can_join": false}
  ])");
  serve({{"/_matrix/client/v3/publicRooms",
          stub_answer(200,
                      {{"chunk", chunk}, {"next_batch", "n"}, {"total_room_count_estimate", 2}})}});
  const auto answer = search(args("", nullptr, nullptr));
  ASSERT_TRUE(answer.ok) << answer.value;
  // Compares the whole array, so the order counts and nothing extra may appear: the guest flag,
  // the next batch and the total estimate are not passed on.
  EXPECT_EQ(answer.value, json::parse(R"([
    {"id": "!space:x", "alias": "#s:x", "name": "S", "topic": "T", "avatarUrl": "mxc://x/a",
     "memberCount": 7, "isSpace": true, "joinRule": "knock", "worldReadable": true},
    {"id": "!plain:x", "alias": null, "name": null, "topic": null, "avatarUrl": null,
     "memberCount": 1, "isSpace": false, "joinRule": "public", "worldReadable": false}
  ])"));
}

TEST_F(DirectoryStandIn, TheRequestCarriesTheLimitTheServerAndAnUntrimmedSearchTerm) {
  serve({{"/_matrix/client/v3/publicRooms", stub_answer(200, {{"chunk", json::array()}})}});
  struct Case {
    json arguments;
    std::string target;
    json body;
  };
  // A blank term sends an empty filter, while " word " keeps its spaces. A null limit becomes 30,
  // but 0 is sent as 0. The server goes into the query of the target, not into the body.
  const Case cases[] = {
      {args("   ", nullptr, nullptr),
       "/_matrix/client/v3/publicRooms",
       {{"limit", 30}, {"filter", json::object()}}},
      {args(" word ", "example.org", 0),
       "/_matrix/client/v3/publicRooms?server=example.org",
       {{"limit", 0}, {"filter", {{"generic_search_term", " word "}}}}},
  };
  // The request is read right after its own search, because only the last one is looked up.
  for (const auto& c : cases) {
    ASSERT_TRUE(search(c.arguments).ok) << c.arguments;
    const auto sent = last_directory_request();
    EXPECT_EQ(sent.at("target"), c.target) << c.arguments;
    EXPECT_EQ(sent.at("body"), c.body) << c.arguments;
  }

  // Counted before the call, so an equal count afterwards shows that the bad server name was
  // refused without a request.
  const auto requests = received().size();
  const auto refused = search(args("x", "not a server", nullptr));
  EXPECT_EQ(refused.value.value("code", ""), "invalidId") << refused.value;
  EXPECT_EQ(received().size(), requests);  // nothing sent

  serve({{"/_matrix/client/v3/publicRooms",
          stub_answer(403, {{"errcode", "M_FORBIDDEN"}, {"error", "no remote directories"}})}});
  EXPECT_EQ(
      search(args("x", "remote.example", nullptr)).value,
      json({{"code", "matrix"}, {"message", "no remote directories"}, {"errcode", "M_FORBIDDEN"}}));
}

}  // namespace
}  // namespace halvorsine::integration
