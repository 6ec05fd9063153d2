// Spaces against the run's Synapse, through the core as the page drives it: the hierarchy, the
// graph, membership edits and the state-change stream. User A is the program's account; user B
// talks to the server by raw HTTP. Where Synapse cannot give the answer (a hierarchy with no end,
// a page that fails) a stand-in on loopback serves it.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdk/api/homeserver_url.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using sdk::http::testing::StubRequest;
using sdk::http::testing::StubResponse;
using test_homeserver::build_path;

class Spaces : public SyncedClient {
 protected:
  // Child links can go into initial_state, so a space with 101 links takes one request, not 101
  // further writes.
  std::string make_space(const std::string& token, const std::string& name,
                         const json& initial_state = json::array()) {
    return create_room(token, {{"preset", "public_chat"},
                               {"name", name},
                               {"creation_content", {{"type", "m.space"}}},
                               {"initial_state", initial_state}});
  }

  std::string make_room(const std::string& token, const std::string& name) {
    return create_room(token, {{"preset", "public_chat"}, {"name", name}});
  }

  std::string state_path(const std::string& room_id, const std::string& type,
                         const std::string& key) {
    return build_path("/_matrix/client/v3/rooms", {room_id, "state", type, key});
  }

  // The state content as the server holds it now; null when it has none.
  json server_state(const std::string& room_id, const std::string& type, const std::string& key) {
    // The read uses A's token, and any status but 200 becomes null, so a refusal looks the same as
    // missing state. A link taken out of a space is different: its event stays, with empty
    // content, and reads as {}.
    const auto response = server_.request("GET", state_path(room_id, type, key), a_.access_token);
    return response.status == 200 ? response.json() : json();
  }

  void join_as(const test_homeserver::RegisteredUser& user, const std::string& room_id) {
    as(user.access_token, "POST", build_path("/_matrix/client/v3/join", {room_id}));
  }

  // The graph's node of `room_id` once `holds` is true of it (polled, at most a minute).
  json graph_node_when(const std::string& room_id, const std::function<bool(const json&)>& holds) {
    json found;
    // found is written only on a match, so it stays null while the graph call fails, the node is
    // absent or the condition does not hold yet.
    wait_until([&] {
      const auto graph = client_call("spaceGraph", args());
      if (!graph.ok)
        return false;
      for (const auto& node : graph.value)
        if (node.at("spaceId") == room_id && holds(node)) {
          found = node;
          return true;
        }
      return false;
    });
    return found;
  }

  static std::vector<std::string> child_ids(const json& node) {
    std::vector<std::string> ids;
    for (const auto& link : node.at("children"))
      ids.push_back(link.at("roomId"));
    return ids;
  }
};

TEST_F(Spaces, TheHierarchyIsReadOverSeveralPagesWithWhatTheStoreKnows) {
  // 101 children and the space itself: more than one page of 100.
  constexpr int kChildren = 101;
  std::vector<std::string> rooms(kChildren);
  std::atomic<int> next{0};
  std::vector<std::thread> makers;
  for (int t = 0; t < 4; ++t)
    makers.emplace_back([&] {
      // next++ gives each index to one thread only, so no two write the same element. The four
      // threads share 0 to 100, then each draws one number too many, 101 to 104, and stops on it.
      for (int i = next++; i < kChildren; i = next++)
        rooms[i] = make_room(b_.access_token, "Child " + std::to_string(i));
    });
  for (auto& maker : makers)
    maker.join();
  json links = json::array();
  for (const auto& room : rooms)
    links.push_back({{"type", "m.space.child"},
                     {"state_key", room},
                     {"content", {{"via", {server_.server_name()}}}}});
  links[0]["content"]["suggested"] = true;
  const auto space = make_space(b_.access_token, "Big space", links);
  join_as(a_, rooms[0]);
  // The join went straight to the server. The test waits until the client knows the room, or its
  // joined flag could be checked too early.
  wait_until([&] {
    const auto graph = client_call("spaceGraph", args());
    for (const auto& node : graph.value)
      if (node.at("spaceId") == rooms[0])
        return true;
    return false;
  });

  const auto hierarchy = client_call("spaceHierarchy", args(space));
  ASSERT_TRUE(hierarchy.ok) << hierarchy.value;
  EXPECT_TRUE(hierarchy.value.at("complete"));
  const auto& own = hierarchy.value.at("space");
  EXPECT_EQ(own.at("id"), space);
  EXPECT_EQ(own.at("name"), "Big space");
  EXPECT_TRUE(own.at("isSpace"));
  EXPECT_EQ(own.at("childrenCount"), kChildren);
  EXPECT_FALSE(own.at("joined"));

  const auto& children = hierarchy.value.at("children");
  std::set<std::string> ids;
  for (const auto& child : children)
    ids.insert(child.at("id").get<std::string>());
  // The set shows that the ids are the right ones and that the space is not listed as its own
  // child. The size check after it catches a room listed twice, for example once on each page,
  // which a set would hide.
  EXPECT_EQ(ids, std::set<std::string>(rooms.begin(), rooms.end()));
  EXPECT_EQ(children.size(), static_cast<std::size_t>(kChildren));
  for (const auto& child : children) {
    const bool first = child.at("id") == rooms[0];
    EXPECT_EQ(child.at("joined"), first) << child;
    EXPECT_EQ(child.at("suggested"), first) << child;
    EXPECT_EQ(child.at("via"), json({server_.server_name()})) << child;
    EXPECT_EQ(child.at("joinRule"), "public") << child;
    // Pins the number of keys in a child entry, so a field added or dropped fails here even if no
    // other check names it.
    EXPECT_EQ(child.size(), 15u) << child;
  }

  const auto only_children = client_call("spaceChildren", args(space));
  ASSERT_TRUE(only_children.ok) << only_children.value;
  EXPECT_EQ(only_children.value, children);

  expect_error(client_call("spaceHierarchy", args("#not-a-room-id:x")), "invalidId");
  const auto unknown = client_call("spaceHierarchy", args("!nowhere:" + server_.server_name()));
  expect_error(unknown, "matrix");
}

TEST_F(Spaces, TheGraphShowsSubSpacesRoomsInTwoSpacesAndFollowsChanges) {
  const auto top = make_space(a_.access_token, "Top");
  const auto sub = make_space(a_.access_token, "Sub");
  const auto shared = make_room(a_.access_token, "Shared");
  const auto plain = make_room(a_.access_token, "Plain");
  // The last argument becomes the link's suggested flag: false here, true for the shared room,
  // which is checked in the second child below.
  expect_null(client_call("addToSpace", args(top, sub, false)));
  expect_null(client_call("addToSpace", args(top, shared, true)));
  // The shared room is also a child of the sub-space, linked from that side only.
  as(a_.access_token, "PUT", state_path(sub, "m.space.child", shared),
     {{"via", {server_.server_name()}}});
  expect_null(client_call("addToSpace", args(sub, plain, false)));

  const auto top_node =
      graph_node_when(top, [](const json& n) { return n.at("children").size() == 2; });
  EXPECT_EQ(child_ids(top_node), (std::vector<std::string>{sub, shared}));  // by time
  EXPECT_TRUE(top_node.at("canonicalParent").is_null());
  // The timestamp is not known beforehand, so the expected object borrows it from the answer; the
  // check after it makes sure that it is not zero.
  EXPECT_EQ(top_node.at("children")[1],
            json({{"roomId", shared},
                  {"order", nullptr},
                  {"suggested", true},
                  {"timestamp", top_node.at("children")[1].at("timestamp")},
                  {"via", {server_.server_name()}}}));
  EXPECT_GT(top_node.at("children")[1].at("timestamp").get<std::uint64_t>(), 0u);
  const auto sub_node =
      graph_node_when(sub, [](const json& n) { return n.at("children").size() == 2; });
  EXPECT_EQ(sub_node.at("canonicalParent"), top);
  const auto sub_children = child_ids(sub_node);
  EXPECT_EQ(std::set<std::string>(sub_children.begin(), sub_children.end()),
            (std::set<std::string>{shared, plain}));
  // Each room names the space that added it as its parent.
  for (const auto& [room, parent] : {std::pair{shared, top}, std::pair{plain, sub}})
    EXPECT_EQ(
        graph_node_when(room, [&](const json& n) { return n.at("canonicalParent") == parent; })
            .at("canonicalParent"),
        parent);

  // Orders put the shared room first; taking the plain room out drops its link.
  expect_null(client_call("updateSpaceChild", args(top, shared, nullptr, "a", false)));
  // Without order texts the sub-space came first, being linked earlier. With "a" on the shared
  // room and "b" here, the text decides and the two change places. The null leaves the suggested
  // flag as it is.
  expect_null(client_call("updateSpaceChild", args(top, sub, nullptr, "b", false)));
  expect_null(client_call("removeFromSpace", args(sub, plain)));
  const auto reordered = graph_node_when(top, [&](const json& n) {
    return child_ids(n) == std::vector<std::string>{shared, sub};
  });
  EXPECT_EQ(reordered.at("children")[0].at("order"), "a");
  graph_node_when(sub,
                  [&](const json& n) { return child_ids(n) == std::vector<std::string>{shared}; });
  EXPECT_TRUE(
      graph_node_when(plain, [](const json& n) { return n.at("canonicalParent").is_null(); })
          .at("children")
          .empty());
}

TEST_F(Spaces, EditsWriteTheLinksAsAskedAndAreRefusedWithoutPower) {
  const auto space = make_space(a_.access_token, "Mine");
  const auto room = make_room(a_.access_token, "Room");
  graph_node_when(space, [](const json&) { return true; });
  graph_node_when(room, [](const json&) { return true; });

  expect_null(client_call("addToSpace", args(space, room, false)));
  // The comparison is exact: adding with suggested false leaves the key out, unlike the update
  // below, which writes false.
  EXPECT_EQ(server_state(space, "m.space.child", room), json({{"via", {server_.server_name()}}}));
  EXPECT_EQ(server_state(room, "m.space.parent", space),
            json({{"via", {server_.server_name()}}, {"canonical", true}}));

  // Other keys of the link survive an update; suggested false is written, not dropped.
  as(a_.access_token, "PUT", state_path(space, "m.space.child", room),
     {{"via", {"elsewhere.example"}}, {"org.example.keep", 1}, {"order", "m"}});
  expect_null(client_call("updateSpaceChild", args(space, room, false, nullptr, false)));
  EXPECT_EQ(server_state(space, "m.space.child", room), json({{"via", {"elsewhere.example"}},
                                                              {"org.example.keep", 1},
                                                              {"order", "m"},
                                                              {"suggested", false}}));
  // The last argument true removes the order and wins over the text given with it: "z" is passed,
  // yet the link ends with no order key.
  expect_null(client_call("updateSpaceChild", args(space, room, true, "z", true)));
  EXPECT_EQ(server_state(space, "m.space.child", room),
            json({{"via", {"elsewhere.example"}}, {"org.example.keep", 1}, {"suggested", true}}));

  // The order text goes out as given, also one outside the usual length and characters.
  const std::string odd_order = "odd\torder " + std::string(60, 'z');
  // 10 characters and 60 more make 70, with a tab among them; the Matrix specification allows 50,
  // printable ASCII only. The null keeps suggested true from the step before.
  expect_null(client_call("updateSpaceChild", args(space, room, nullptr, odd_order, false)));
  EXPECT_EQ(server_state(space, "m.space.child", room), json({{"via", {"elsewhere.example"}},
                                                              {"org.example.keep", 1},
                                                              {"suggested", true},
                                                              {"order", odd_order}}));

  expect_null(client_call("removeFromSpace", args(space, room)));
  // Room state cannot be deleted, only overwritten, so a removed link is an event with empty
  // content on both sides, not a missing one.
  EXPECT_EQ(server_state(space, "m.space.child", room), json::object());
  EXPECT_EQ(server_state(room, "m.space.parent", space), json::object());
  expect_error(client_call("updateSpaceChild", args(space, room, true, nullptr, false)),
               "invalidId", "invalid identifier: not a child of this space");
  expect_error(client_call("addToSpace", args(space, "not a room", false)), "invalidId");
  EXPECT_EQ(server_state(space, "m.space.child", "not a room"), json());  // nothing was sent

  // In B's space A may not add children: the server's refusal comes back.
  const auto theirs = make_space(b_.access_token, "Theirs");
  join_as(a_, theirs);
  graph_node_when(theirs, [](const json&) { return true; });
  const auto refused = client_call("addToSpace", args(theirs, room, false));
  expect_error(refused, "matrix");
  EXPECT_EQ(refused.value.value("errcode", ""), "M_FORBIDDEN") << refused.value;
  // A could have written this event, since the room is A's own. That it is missing shows the order
  // of the steps: the space's link goes first, and a refusal there ends the call.
  EXPECT_EQ(server_state(room, "m.space.parent", theirs), json());  // the second step never ran
  expect_error(client_call("removeFromSpace", args(theirs, room)), "matrix");
}

TEST_F(Spaces, StateChangesOfTheOtherUserArriveAsNotices) {
  const auto room = make_room(b_.access_token, "Before");
  join_as(a_, room);
  // The room's earlier state has to be in before the watches open, or parts of it could arrive as
  // notices and upset the exact lists below.
  graph_node_when(room, [](const json&) { return true; });
  ASSERT_TRUE(client_call("watchStateChanges", args(41)).ok);
  ASSERT_TRUE(client_call("watchStateChanges", args(42)).ok);

  as(b_.access_token, "PUT", state_path(room, "m.room.topic", ""), {{"topic", "new topic"}});
  as(b_.access_token, "PUT", state_path(room, "m.room.name", ""), {{"name", "After"}});
  const json topic = {{"roomId", room}, {"eventType", "m.room.topic"}, {"stateKey", ""}};
  const json name = {{"roomId", room}, {"eventType", "m.room.name"}, {"stateKey", ""}};
  const auto notices = [&](std::uint64_t listener) {
    std::vector<json> parsed;
    for (const auto& event : driver_.events_for(listener))
      parsed.push_back(json::parse(event));
    return parsed;
  };
  for (const std::uint64_t listener : {41, 42}) {
    wait_until([&] { return notices(listener).size() >= 2; });
    EXPECT_EQ(notices(listener), (std::vector<json>{topic, name})) << listener;
  }

  // A cancelled watch hears nothing more; the other one hears the member joining.
  driver_.cancel(41);
  const auto c = server_.register_user();
  join_as(c, room);
  const json joined = {{"roomId", room}, {"eventType", "m.room.member"}, {"stateKey", c.user_id}};
  // Waiting for the third notice on 42 gives 41 its chance to receive the same event; only then
  // does a count of two say something about the cancel.
  wait_until([&] { return notices(42).size() >= 3; });
  EXPECT_EQ(notices(42).back(), joined);
  EXPECT_EQ(notices(41).size(), 2u);
}

// A homeserver whose hierarchy answers from a function of the request's `from`.
class HierarchyStandIn : public CoreFixture {
 protected:
  using Page = std::function<StubResponse(const std::string& from)>;

  client::ClientEnvironment environment() override {
    return {data_directory(),
            [this](const sdk::ids::ServerName&, bool) {
              return *sdk::api::parse_homeserver_url(stub_.url("/"));
            },
            false};
  }

  void SetUp() override {
    CoreFixture::SetUp();
    client_ = handle_of(call("HalvorClient.loginPassword",
                             args(stub_.url(""), "a", "password", "test", store_config("a"))));
  }

  void serve_pages(Page page) {
    std::lock_guard lock(mutex_);
    page_ = std::move(page);
  }

  // Counts from the start of the stub, across every serve_pages, so a test must read it before it
  // asks for another hierarchy.
  int hierarchy_requests() const {
    int count = 0;
    for (const auto& request : stub_.received())
      if (request.target.find("/hierarchy") != std::string::npos)
        ++count;
    return count;
  }

  static StubResponse answer(unsigned status, const json& body) {
    StubResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
  }

  // Holds the fields the Matrix specification requires of a hierarchy entry. children_state is
  // empty, so in these tests a room counts as a child because a page lists it, not because a link
  // names it.
  static json room_entry(const std::string& id) {
    return {{"room_id", id},
            {"num_joined_members", 1},
            {"world_readable", false},
            {"guest_can_join", false},
            {"children_state", json::array()}};
  }

  Answer hierarchy() { return call("HalvorClient.spaceHierarchy", args("!space:x"), client_); }

  std::uint64_t client_ = 0;

 private:
  StubResponse respond(const StubRequest& request) {
    const auto path = request.target.substr(0, request.target.find('?'));
    if (path.ends_with("/versions"))
      return answer(200, {{"versions", {"v1.11"}}});
    if (path.ends_with("/login"))
      return answer(200, {{"user_id", "@a:x"}, {"access_token", "token"}, {"device_id", "D"}});
    if (path.ends_with("/hierarchy")) {
      std::string from;
      // In from=12&limit=5, at + 5 points to 12 and the length stops before the &. With no & after
      // it, find gives npos and the huge length makes substr run to the end. A request without a
      // token leaves from empty.
      if (const auto at = request.target.find("from="); at != std::string::npos)
        from = request.target.substr(at + 5, request.target.find('&', at) - at - 5);
      // The page function runs with the lock held, so it must not call serve_pages, which would
      // deadlock.
      std::lock_guard lock(mutex_);
      return page_(from);
    }
    return answer(404, {{"errcode", "M_UNRECOGNIZED"}, {"error", "Unrecognized request"}});
  }

  std::mutex mutex_;
  Page page_;
  // Declared last, so the mutex and the page function exist before the server can call respond and
  // are destroyed only after it.
  sdk::http::testing::StubServer stub_{
      [this](const StubRequest& request) { return respond(request); }};
};

TEST_F(HierarchyStandIn, AServerThatNeverEndsIsAskedFiftyTimesAndTheTreeIsNotWhole) {
  serve_pages([](const std::string& from) {
    // The token is the page number: empty gives the space and token 1, token 1 gives !r1:x and
    // token 2, and so on without end. No id repeats, so every page after the first adds one child.
    const int page = from.empty() ? 0 : std::stoi(from);
    return answer(
        200, {{"rooms", {room_entry(page == 0 ? "!space:x" : "!r" + std::to_string(page) + ":x")}},
              {"next_batch", std::to_string(page + 1)}});
  });
  const auto result = hierarchy();
  ASSERT_TRUE(result.ok) << result.value;
  // Pages 0 to 49 make 50 requests: the first brings the space, the other 49 a child each.
  // Reaching the limit is still a success, marked by complete being false.
  EXPECT_EQ(hierarchy_requests(), 50);
  EXPECT_FALSE(result.value.at("complete"));
  EXPECT_EQ(result.value.at("space").at("id"), "!space:x");
  EXPECT_EQ(result.value.at("children").size(), 49u);
}

TEST_F(HierarchyStandIn, AFailingLaterPageKeepsTheRoomsSoFarAndAFailingFirstOneFails) {
  const json forbidden = {{"errcode", "M_FORBIDDEN"}, {"error", "not for you"}};
  // The empty token gives the space twice, token 1 gives !r1:x and the space again, and token 2
  // fails. That makes three requests, with no second try after the failure.
  serve_pages([&](const std::string& from) {
    if (from == "2")
      return answer(500, {{"errcode", "M_UNKNOWN"}, {"error", "broken"}});
    const std::string id = from.empty() ? "!space:x" : "!r" + from + ":x";
    return answer(200, {{"rooms", {room_entry(id), room_entry("!space:x")}},
                        {"next_batch", from.empty() ? "1" : "2"}});
  });
  const auto partial = hierarchy();
  ASSERT_TRUE(partial.ok) << partial.value;
  EXPECT_FALSE(partial.value.at("complete"));
  ASSERT_EQ(partial.value.at("children").size(), 1u);  // the repeated space counts once
  EXPECT_EQ(partial.value.at("children")[0].at("id"), "!r1:x");
  EXPECT_EQ(hierarchy_requests(), 3);

  // An empty first page that offers more, then a failure: nothing was collected.
  serve_pages([&](const std::string& from) {
    // The first page succeeds but brings no room, so the failure of the second has nothing to fall
    // back on and becomes the answer, with the server's own message and code.
    if (from.empty())
      return answer(200, {{"rooms", json::array()}, {"next_batch", "1"}});
    return answer(403, forbidden);
  });
  EXPECT_EQ(hierarchy().value,
            json({{"code", "matrix"}, {"message", "not for you"}, {"errcode", "M_FORBIDDEN"}}));
}

}  // namespace
}  // namespace halvorsine::integration
