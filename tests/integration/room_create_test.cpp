// Creating rooms, spaces and direct chats, resolving aliases and paging the public directory:
// the request bodies against a recording stand-in, and the whole round against the run's
// Synapse (user A through the core, user B by raw HTTP).

#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/signed_in_stand_in.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// Both paths serve as keys twice: a test hands them to serve to register an answer, and to
// last_request or count_requests to look up what was sent. The lookup ignores the query, since a
// directory request carrying ?server= is still found under the bare path.
constexpr const char* kCreateRoom = "/_matrix/client/v3/createRoom";
constexpr const char* kPublicRooms = "/_matrix/client/v3/publicRooms";

// The event expected in initial_state when a private room is made with no word on encryption.
// Bodies are compared whole, so a change of algorithm or of either rotation period (604800000 ms
// is seven days) fails the cases that use it.
const json kEncryption = json::parse(R"({"type": "m.room.encryption", "state_key": "",
    "content": {"algorithm": "m.megolm.v1.aes-sha2", "rotation_period_ms": 604800000,
                "rotation_period_msgs": 100}})");
// The call state expected in a voice room when the caller brings none of its own.
const json kCallState =
    json::parse(R"({"type": "org.matrix.msc3401.call", "state_key": "", "content": {}})");

// Builds the power_level_content_override expected for a voice room. Call membership sits at 0 so
// that ordinary members can join the call, while the other listed events need 50 or 100.
json voice_levels(bool with_call_invite) {
  json events = json::parse(R"({"m.room.name": 50, "m.room.avatar": 50,
      "m.room.canonical_alias": 50, "m.room.history_visibility": 100,
      "m.room.power_levels": 100, "m.room.encryption": 100, "m.room.server_acl": 100,
      "m.room.tombstone": 100, "org.matrix.msc3401.call.member": 0})");
  // Expected for the public voice room alone; the private case passes false and must have no such
  // key, since an extra key would make the comparison fail.
  if (with_call_invite)
    events["m.call.invite"] = 50;
  return {{"events", events}};
}

// Gives createRoom one fixed successful answer, so a test's outcome depends on what the client
// sends and not on what a server makes of it.
class CreateRoomStandIn : public SignedInStandIn {
 protected:
  void SetUp() override {
    // The base is set up before an answer is registered, because serve belongs to it.
    SignedInStandIn::SetUp();
    serve({{kCreateRoom, stub_answer(200, {{"room_id", "!new:127.0.0.1"}})}});
  }
};

// Each pair holds the options given and the complete body expected. Since whole bodies are
// compared, a case also proves what is left out: a name of three blanks sends no name key, and a
// private room's alias is dropped.
TEST_F(CreateRoomStandIn, EachOptionCombinationSendsItsCreationBody) {
  // An event written inside one more pair of braces becomes an array holding that one object,
  // which is the shape initial_state needs. Take care with the brace depth when adding a case,
  // because one level less gives a bare object and a different body.
  const std::vector<std::pair<json, json>> cases = {
      {{{"name", "   "}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"initial_state", {kEncryption}}}},
      // Public: never encrypted and no join rule, whatever was asked; blanks kept in texts.
      {{{"name", "Plaza"}, {"topic", " t "}, {"isPublic", true}, {"alias", "plaza"},
        {"encrypted", true}, {"access", "knock"}},
       {{"visibility", "public"}, {"preset", "public_chat"}, {"name", "Plaza"}, {"topic", " t "},
        {"room_alias_name", "plaza"}}},
      {{{"alias", "ignored"}, {"encrypted", false}, {"access", "knock"},
        {"invite", {"@b:x", "@c:x"}}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"invite", {"@b:x", "@c:x"}},
        {"initial_state",
         {{{"type", "m.room.join_rules"}, {"state_key", ""}, {"content", {{"join_rule", "knock"}}}}}}}},
      // A private space is never given the encryption event.
      {{{"name", "Hub"}, {"isSpace", true}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"name", "Hub"},
        {"creation_content", {{"m.federate", true}, {"type", "m.space"}}}}},
      {{{"founders", {"@b:x", "@c:x"}}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"room_version", "12"},
        {"creation_content", {{"m.federate", true}, {"additional_creators", {"@b:x", "@c:x"}}}},
        {"initial_state", {kEncryption}}}},
      {{{"founders", {"@b:x"}}, {"roomVersion", "11"}, {"encrypted", false}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"room_version", "11"},
        {"creation_content", {{"m.federate", true}, {"additional_creators", {"@b:x"}}}}}},
      // Space wins over voice for the type; the voice state and levels still come.
      {{{"isSpace", true}, {"isVoice", true}},
       {{"visibility", "private"}, {"preset", "private_chat"},
        {"creation_content", {{"m.federate", true}, {"type", "m.space"}}},
        {"initial_state", {kCallState}}, {"power_level_content_override", voice_levels(false)}}},
      // The caller's own call state replaces the generated one; public voice rooms ring at 50.
      {{{"isVoice", true}, {"isPublic", true},
        {"initialState",
         {{{"type", "org.matrix.msc3401.call"}, {"state_key", ""}, {"content", {{"x", 1}}}}}}},
       {{"visibility", "public"}, {"preset", "public_chat"},
        {"creation_content", {{"m.federate", true}, {"type", "org.matrix.msc3417.call"}}},
        {"initial_state",
         {{{"type", "org.matrix.msc3401.call"}, {"state_key", ""}, {"content", {{"x", 1}}}}}},
        {"power_level_content_override", voice_levels(true)}}},
      // Federation on alone adds no creation content; restricted without a parent no rule.
      {{{"federate", true}, {"access", "restricted"}},
       {{"visibility", "private"}, {"preset", "private_chat"}, {"initial_state", {kEncryption}}}},
      {{{"federate", false}, {"powerLevels", {{"users_default", 10}}}, {"encrypted", false}},
       {{"visibility", "private"}, {"preset", "private_chat"},
        {"creation_content", {{"m.federate", false}}},
        {"power_level_content_override", {{"users_default", 10}}}}},
  };
  // The options are printed with each failure, as the loop gives no other sign of which case it is
  // in.
  for (const auto& [options, body] : cases) {
    const auto answer = client_call("createRoom", args(options));
    // A refused call ends the test here, since last_request would otherwise show the body of the
    // case before.
    ASSERT_TRUE(answer.ok) << options << answer.value;
    EXPECT_EQ(answer.value, "!new:127.0.0.1");
    EXPECT_EQ(last_request(kCreateRoom).at("body"), body) << options;
  }
}

TEST_F(CreateRoomStandIn, BadIdsAndAnUnknownParentSendNothing) {
  // One bad entry spoils a whole list: "@b:x" is fine, but "b" beside it refuses the call.
  // "#space:x" is an alias where a room id is needed, while "!unknown:x" is well formed and fails
  // later, at the lookup among known rooms, hence its different code.
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"invite", {"@b:x", "b"}}}, "invalidId"},
      {{{"founders", {"@b:x", "@"}}}, "invalidId"},
      {{{"roomVersion", ""}}, "invalidId"},
      {{{"roomVersion", "12 beta"}}, "invalidId"},
      {{{"parentSpaceId", "#space:x"}}, "invalidId"},
      {{{"parentSpaceId", "!unknown:x"}}, "unknownRoom"},
  };
  for (const auto& [options, code] : cases) {
    const auto answer = client_call("createRoom", args(options));
    EXPECT_FALSE(answer.ok) << options;
    // With an empty default, an error object lacking a code shows up as a mismatch instead of an
    // exception.
    EXPECT_EQ(answer.value.value("code", ""), code) << options << answer.value;
  }
  // Checked once after the loop, as a single request from any case would raise the count above
  // zero.
  EXPECT_EQ(count_requests(kCreateRoom), 0u);
}

// The client reports next_batch as next, and the caller passes it back as the last argument to get
// the following page. The same path is served anew between the calls to play the two pages.
TEST_F(SignedInStandIn, DirectoryPagesFollowTheSinceTokensUntilTheLastPage) {
  const json entry = {{"room_id", "!a:x"}, {"num_joined_members", 2}, {"world_readable", false},
                      {"guest_can_join", false}, {"join_rule", "public"}};
  serve({{kPublicRooms, stub_answer(200, {{"chunk", {entry}},
                                          {"next_batch", "p2"},
                                          {"prev_batch", "p0"},
                                          {"total_room_count_estimate", 3}})}});
  // The arguments are search term, server, kind, page size and token. The blank term and the null
  // token must leave no trace in the body, unlike the blanks around " lake " below, which are sent
  // as given.
  const auto first = client_call("publicRoomsPage", args("  ", nullptr, "spaces", 1, nullptr));
  ASSERT_TRUE(first.ok) << first.value;
  EXPECT_EQ(first.value.at("next"), "p2");
  EXPECT_EQ(first.value.at("total"), 3);
  EXPECT_EQ(first.value.at("rooms").at(0).at("id"), "!a:x");
  // "spaces" turns into the room type m.space; neither since nor generic_search_term may appear.
  EXPECT_EQ(last_request(kPublicRooms).at("body"),
            json::parse(R"({"limit": 1, "filter": {"room_types": ["m.space"]}})"));

  // Without next_batch and an estimate, next and total must come back as null and not as an empty
  // string or 0.
  serve({{kPublicRooms, stub_answer(200, {{"chunk", {entry}}, {"prev_batch", "p2"}})}});
  const auto last =
      client_call("publicRoomsPage", args(" lake ", "example.org", "rooms", 1, "p2"));
  ASSERT_TRUE(last.ok) << last.value;
  EXPECT_TRUE(last.value.at("next").is_null());
  EXPECT_TRUE(last.value.at("total").is_null());
  // Here the target is compared along with the body, because the server name travels in the query
  // while everything else goes in the body. In room_types, null stands for rooms without a type,
  // which is how "rooms" leaves spaces out.
  EXPECT_EQ(last_request(kPublicRooms),
            json::parse(R"({"target": "/_matrix/client/v3/publicRooms?server=example.org",
                "body": {"limit": 1, "since": "p2",
                         "filter": {"generic_search_term": " lake ", "room_types": [null]}}})"));

  // The kind is compared exactly; an empty token is still a token.
  ASSERT_TRUE(client_call("publicRoomsPage", args("", nullptr, "Spaces", 5, "")).ok);
  // "Spaces" with a capital matches no kind, so the filter stays empty but is still sent.
  EXPECT_EQ(last_request(kPublicRooms).at("body"),
            json::parse(R"({"limit": 5, "since": "", "filter": {}})"));

  // Requests were already recorded above, so the refusal is measured against this count and not
  // against zero.
  const auto sent = count_requests(kPublicRooms);
  // An empty server name is refused as invalid, whereas null means that no server was named.
  const auto bad_server = client_call("publicRoomsPage", args("x", "", nullptr, 5, nullptr));
  EXPECT_EQ(bad_server.value.value("code", ""), "invalidId") << bad_server.value;
  EXPECT_EQ(count_requests(kPublicRooms), sent);
}

TEST_F(SignedInStandIn, AnAliasResolvesToItsRoomOrTheServersRefusal) {
  // The alias "#lake:x" must be percent-encoded as one path segment: %23 for the hash, which would
  // otherwise start a fragment, and %3A for the colon.
  const std::string path = "/_matrix/client/v3/directory/room/%23lake%3Ax";
  serve({{path, stub_answer(200, {{"room_id", "!lake:x"}, {"servers", {"x", "y.org"}}})}});
  const auto found = client_call("resolveAlias", args("#lake:x"));
  EXPECT_EQ(found.value, json::parse(R"({"roomId": "!lake:x", "servers": ["x", "y.org"]})"));

  // The server's refusal keeps its own errcode and text under the code "matrix", which sets it
  // apart from the client's own invalidId below.
  serve({{path, stub_answer(404, {{"errcode", "M_NOT_FOUND"}, {"error", "Room alias not found"}})}});
  EXPECT_EQ(client_call("resolveAlias", args("#lake:x")).value,
            json({{"code", "matrix"}, {"message", "Room alias not found"}, {"errcode", "M_NOT_FOUND"}}));

  // Counts the requests to every path, since a malformed alias would be sent to another path than
  // the one served here.
  const auto sent = received().size();
  // These lack the leading hash, the server part and everything, in that order.
  for (const char* text : {"lake:x", "#lake", ""})
    EXPECT_EQ(client_call("resolveAlias", args(text)).value.value("code", ""), "invalidId") << text;
  EXPECT_EQ(received().size(), sent);
}

// Tests here act through A's client and then check the result on the server by raw HTTP, so a
// wrong belief in the client's store can't confirm itself.
class RoomCreation : public SyncedClient {
 protected:
  // Waits until A's client knows the room (sync has brought it).
  void wait_known(const std::string& room_id) {
    // A failed roomDetails is taken as "not yet" and asked again, so a room that never arrives
    // ends in the wait's own failure.
    wait_until([&] { return client_call("roomDetails", args(room_id)).ok; });
  }

  // Reads the content of one state event with A's token straight from the server, so no sync is
  // needed first. The key is empty for state that a room has once, such as its name or join rules.
  json state_of(const std::string& room_id, const std::string& type, const std::string& key) {
    return as(a_.access_token, "GET",
              build_path("/_matrix/client/v3/rooms", {room_id, "state", type, key}));
  }

  // Counted on the server, so a room created by mistake shows up even before sync has told the
  // client of it.
  std::size_t joined_rooms(const test_homeserver::RegisteredUser& user) {
    return as(user.access_token, "GET", "/_matrix/client/v3/joined_rooms").at("joined_rooms").size();
  }
};

TEST_F(RoomCreation, ARoomMadeInASpaceIsLinkedBothWaysAndOnlyJoinedSpacesTakeRooms) {
  const auto space = client_call("createRoom", args(json{{"name", "Hub"}, {"isSpace", true}}));
  ASSERT_TRUE(space.ok) << space.value;
  const std::string space_id = space.value;
  // The parent is looked up among the rooms the client knows, so without this wait the next call
  // could fail with unknownRoom.
  wait_known(space_id);

  // The restricted rule needs the parent's id for its allow list; without a parent the same option
  // adds no rule.
  const auto room = client_call("createRoom", args(json{{"name", "Inner"},
                                                    {"parentSpaceId", space_id},
                                                    {"access", "restricted"}}));
  ASSERT_TRUE(room.ok) << room.value;
  const std::string room_id = room.value;
  const std::string server = server_.server_name();
  // The link takes two events: m.space.child in the space, keyed by the room, and m.space.parent
  // in the room, keyed by the space. Both carry this server as the way to join.
  EXPECT_EQ(state_of(space_id, "m.space.child", room_id), json({{"via", {server}}}));
  EXPECT_EQ(state_of(room_id, "m.space.parent", space_id),
            json({{"via", {server}}, {"canonical", true}}));
  // The expected text is spliced together: the raw string stops inside the quotes of room_id, then
  // come the id and the closing brackets.
  EXPECT_EQ(state_of(room_id, "m.room.join_rules", ""),
            json::parse(R"({"join_rule": "restricted", "allow": [{"type": "m.room_membership",
                "room_id": ")" + space_id + "\"}]}"));
  // Encryption was not mentioned in the options, so this is the default for a private room, which
  // having a parent doesn't change.
  EXPECT_EQ(state_of(room_id, "m.room.encryption", "").value("algorithm", ""),
            "m.megolm.v1.aes-sha2");

  // A plain room is no parent, and a space of B's that A has not joined is unknown to A:
  // neither call creates anything.
  wait_known(room_id);
  // Taken after the space and the room exist, so that just the two refused calls lie between the
  // counts.
  const auto before = joined_rooms(a_);
  const auto not_space = client_call("createRoom", args(json{{"name", "X"}, {"parentSpaceId", room_id}}));
  EXPECT_EQ(not_space.value,
            json({{"code", "sdk"}, {"message", "the parent is not a space you have joined"}}));
  const auto foreign = create_room(b_.access_token, {{"creation_content", {{"type", "m.space"}}}});
  const auto unknown = client_call("createRoom", args(json{{"name", "X"}, {"parentSpaceId", foreign}}));
  EXPECT_EQ(unknown.value.value("code", ""), "unknownRoom") << unknown.value;
  EXPECT_EQ(joined_rooms(a_), before);
}

// The permission is checked before the room is made. Were it checked when linking, the refusal
// would leave a room without a parent behind, which the count would show.
TEST_F(RoomCreation, ASpaceThatLimitsChildrenToAdminsRefusesAMember) {
  // B sets m.space.child to 100, and A, who joins with the default level, is well below that.
  const auto space = create_room(
      b_.access_token,
      {{"creation_content", {{"type", "m.space"}}},
       {"preset", "public_chat"},
       {"power_level_content_override", {{"events", {{"m.space.child", 100}}}}}});
  ASSERT_TRUE(client_call("join", args(space, nullptr)).ok);
  // Knowing the room isn't enough here: until the client also sees it as a space, the call could
  // be refused for not being one, with another message than the one expected.
  wait_until([&] {
    const auto details = client_call("roomDetails", args(space));
    return details.ok && details.value.value("isSpace", false);
  });
  const auto before = joined_rooms(a_);
  const auto refused = client_call("createRoom", args(json{{"name", "X"}, {"parentSpaceId", space}}));
  EXPECT_EQ(refused.value,
            json({{"code", "sdk"}, {"message", "you may not add rooms to this space"}}));
  EXPECT_EQ(joined_rooms(a_), before);
}

TEST_F(RoomCreation, ADirectChatIsEncryptedRecordedAndReusedAtOnce) {
  const auto started = client_call("startDm", args(b_.user_id));
  ASSERT_TRUE(started.ok) << started.value;
  const std::string room_id = started.value;
  EXPECT_EQ(state_of(room_id, "m.room.encryption", "").value("algorithm", ""),
            "m.megolm.v1.aes-sha2");
  // The account data maps each user to a list of direct rooms. The comparison is exact, so A's map
  // must hold this one chat and nothing else.
  const auto direct = as(a_.access_token, "GET",
                         build_path("/_matrix/client/v3/user", {a_.user_id, "account_data",
                                                                "m.direct"}));
  EXPECT_EQ(direct, json({{b_.user_id, {room_id}}}));
  // With no since token B gets a full first sync, which includes pending invitations, and
  // timeout=0 makes it answer at once.
  const auto invited = as(b_.access_token, "GET", "/_matrix/client/v3/sync?timeout=0");
  EXPECT_TRUE(invited.at("rooms").at("invite").contains(room_id)) << invited;

  // Started again at once (before sync has brought the room) and once the store knows it: the
  // same room comes back and nothing is made.
  const auto before = joined_rooms(a_);
  // Must stay ahead of wait_known, as it covers the moment when the client can't yet find the chat
  // among its synced rooms.
  EXPECT_EQ(client_call("startDm", args(b_.user_id)).value, room_id);
  wait_known(room_id);
  EXPECT_EQ(client_call("startDm", args(b_.user_id)).value, room_id);
  EXPECT_EQ(joined_rooms(a_), before);
  EXPECT_EQ(client_call("startDm", args("b")).value.value("code", ""), "invalidId");
}

TEST_F(RoomCreation, APublicRoomWithAnAddressIsFoundByItAndInTheDirectory) {
  // A's localpart keeps the word apart from other rooms on the shared server, so the search can
  // expect exactly one hit.
  const std::string word = "lake" + a_.localpart;
  const auto room = client_call(
      "createRoom", args(json{{"name", word}, {"isPublic", true}, {"alias", word}, {"encrypted", true}}));
  ASSERT_TRUE(room.ok) << room.value;
  const std::string alias = "#" + word + ":" + server_.server_name();
  const auto resolved = client_call("resolveAlias", args(alias));
  EXPECT_EQ(resolved.value, json({{"roomId", room.value}, {"servers", {server_.server_name()}}}));
  const auto missing = client_call("resolveAlias", args("#missing" + word + ":" + server_.server_name()));
  EXPECT_EQ(missing.value.value("errcode", ""), "M_NOT_FOUND") << missing.value;

  // The directory's search catches up with a new room shortly after it is made.
  Answer page;
  // The answer is stored outside the lambda so that the checks below see the page that ended the
  // wait.
  wait_until([&] {
    page = client_call("publicRoomsPage", args(word, nullptr, "rooms", 10, nullptr));
    return page.ok && !page.value.at("rooms").empty();
  });
  ASSERT_EQ(page.value.at("rooms").size(), 1u) << page.value;
  EXPECT_EQ(page.value.at("rooms").at(0).at("alias"), alias);
  // Asked after the room has been found, so an empty list is the work of the kind filter and not
  // of a directory that lags behind.
  const auto spaces = client_call("publicRoomsPage", args(word, nullptr, "spaces", 10, nullptr));
  EXPECT_TRUE(spaces.value.at("rooms").empty()) << spaces.value;
}

TEST_F(RoomCreation, FoundersMakeARoomOfVersion12ThatNamesThemAsCreators) {
  const auto capabilities = as(a_.access_token, "GET", "/_matrix/client/v3/capabilities");
  // A reference into capabilities, which therefore has to stay alive while it is used.
  const auto& offered = capabilities["capabilities"]["m.room_versions"]["available"];
  if (!offered.contains("12"))
    GTEST_SKIP() << "this homeserver offers no room version 12";
  // No roomVersion is given: naming founders is what selects version 12, and the check on
  // m.room.create shows that the server took it.
  const auto room = client_call(
      "createRoom", args(json{{"name", "F"}, {"founders", {b_.user_id}}, {"invite", {b_.user_id}}}));
  ASSERT_TRUE(room.ok) << room.value;
  const auto create = state_of(room.value, "m.room.create", "");
  EXPECT_EQ(create.value("room_version", ""), "12") << create;
  // If the key is missing the default is null, which fails against the expected list of one.
  EXPECT_EQ(create.value("additional_creators", json()), json({b_.user_id})) << create;
}

}  // namespace
}  // namespace halvorsine::integration
