// Custom room-list sections and per-room account data against the run's Synapse, through the
// core as the page drives them: user A is the program's account.

#include <string>
#include <vector>

#include "core/sections/section_ids.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// Fixture for the section tests. Calls go through the core, while `as` and `create_room` act on
// the server directly, as another client of A would. Changes arrive later through the sync, so the
// helpers poll for the expected state and then compare once more with EXPECT_EQ, which prints both
// values on a mismatch.
class Sections : public SyncedClient {
 protected:
  std::string settings_path() const {
    return build_path("/_matrix/client/v3/user",
                      {a_.user_id, "account_data", std::string(sections::kSectionSettingsType)});
  }

  // Parses everything the listener has received so far, oldest first. The core may deliver more
  // between two calls, so a size or last element holds just for the moment it was taken.
  std::vector<json> events(std::uint64_t listener) {
    std::vector<json> parsed;
    for (const auto& event : driver_.events_for(listener))
      parsed.push_back(json::parse(event));
    return parsed;
  }

  // Waits until the last event of `listener` is `expected`; answers how many events came.
  std::size_t wait_for_last(std::uint64_t listener, const json& expected) {
    // Only the last event is compared, because one change may pass through intermediate lists
    // before it settles.
    wait_until([&] {
      const auto all = events(listener);
      return !all.empty() && all.back() == expected;
    });
    const auto all = events(listener);
    // back() on an empty vector is undefined, so a listener without events is passed over and 0 is
    // returned.
    if (!all.empty()) {
      EXPECT_EQ(all.back(), expected);
    }
    return all.size();
  }

  std::vector<std::string> tags_of(const std::string& room_id) {
    std::vector<std::string> names;
    const auto tags = client_call("roomTags", args(room_id));
    for (const auto& tag : tags.value)
      names.push_back(tag.at("name"));
    return names;
  }

  // The vectors are compared whole, order included, so a tag left behind or added by mistake keeps
  // the wait from ending.
  void wait_for_tags(const std::string& room_id, const std::vector<std::string>& expected) {
    wait_until([&] { return tags_of(room_id) == expected; });
    EXPECT_EQ(tags_of(room_id), expected);
  }

  // A room A made, once A's store holds it.
  std::string own_room(const std::string& name) {
    const auto room = create_room(a_.access_token, {{"preset", "private_chat"}, {"name", name}});
    // The room is made on the server, not through the core, which learns of it by sync. A test
    // that went on sooner could get unknownRoom from its first call.
    wait_until([&] { return client_call("roomTags", args(room)).ok; });
    return room;
  }
};

// Builds one entry as the watch reports it. `above` tells whether the section stands before
// "chats" in the stored order.
json section(const std::string& tag, const std::string& name, const std::string& space,
             bool above) {
  return {{"tag", tag}, {"name", name}, {"spaceId", space}, {"aboveRooms", above}};
}

TEST_F(Sections, AreCreatedFilledRenamedOrderedAndDeletedWithTheStreamFollowing) {
  // Settings of the other client that the sections must leave alone.
  as(a_.access_token, "PUT", settings_path(), {{"theme", "dark"}});
  ASSERT_TRUE(client_call("watchRoomSections", args(7)).ok);
  // The first event shows that the watch is delivering before any section is changed.
  wait_until([&] { return !events(7).empty(); });

  const auto work = client_call("createRoomSection", args("Work", ""));
  ASSERT_TRUE(work.ok) << work.value;
  const std::string work_id = work.value;
  // The core makes up the rest of the id, so just the prefix can be checked; later expectations
  // use the returned value.
  EXPECT_TRUE(work_id.starts_with(sections::kCustomSectionPrefix)) << work_id;
  wait_for_last(7, json::array({section(work_id, "Work", "", true)}));
  const auto stored = as(a_.access_token, "GET", settings_path());
  // A PUT of account data replaces the whole object on the server, so "theme" survives only if the
  // core writes it back along with its own keys.
  EXPECT_EQ(stored.at("theme"), "dark");
  // No order was stored before, so the first creation writes a full one: direct chats, the new
  // section, then "chats". Work stands before "chats", which gives aboveRooms true.
  EXPECT_EQ(stored.at("RoomList.OrderedCustomSections"),
            json({std::string(sections::kDirectMessagesSectionId), work_id, "chats"}));

  const auto space = client_call("createRoomSection", args("Space bound", "!space:x"));
  ASSERT_TRUE(space.ok) << space.value;
  const std::string space_id = space.value;
  wait_for_last(7, json::array({section(work_id, "Work", "", true),
                                section(space_id, "Space bound", "!space:x", true)}));

  expect_null(client_call("renameRoomSection", args(work_id, "Job")));
  wait_for_last(7, json::array({section(work_id, "Job", "", true),
                                section(space_id, "Space bound", "!space:x", true)}));
  // The three ids form one array argument. Space bound comes before "chats" and stays above the
  // rooms; Work comes after it, so its aboveRooms turns false.
  expect_null(client_call("setRoomSectionOrder", args(json({space_id, "chats", work_id}))));
  // The order names "chats" but not the direct chats: only the named places move.
  wait_for_last(7, json::array({section(space_id, "Space bound", "!space:x", true),
                                section(work_id, "Job", "", false)}));

  // A room moves into the section, leaving favourites; its own tag stays.
  const auto room = own_room("Tagged");
  expect_null(client_call("setFavourite", args(room, true)));
  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/user", {a_.user_id, "rooms", room, "tags", "u.keep"}),
     json::object());
  wait_for_tags(room, {"m.favourite", "u.keep"});
  expect_null(client_call("setRoomSection", args(room, work_id)));
  wait_for_tags(room, {work_id, "u.keep"});
  expect_null(client_call("setRoomSection", args(room, space_id)));
  wait_for_tags(room, {space_id, "u.keep"});
  // An empty tag is refused before anything is sent: the room stays where it was.
  expect_error(client_call("setRoomSection", args(room, "")), "sdk", "a room tag can't be empty");
  // Asks the server rather than the core, so a change that had been sent despite the refusal would
  // show here.
  const auto server_tags =
      as(a_.access_token, "GET",
         build_path("/_matrix/client/v3/user", {a_.user_id, "rooms", room, "tags"}));
  EXPECT_EQ(server_tags.at("tags"), json({{space_id, json::object()}, {"u.keep", json::object()}}));

  // Deleting the section drops it from the list and its tag from the room.
  expect_null(client_call("deleteRoomSection", args(space_id)));
  wait_for_last(7, json::array({section(work_id, "Job", "", false)}));
  wait_for_tags(room, {"u.keep"});
  EXPECT_EQ(as(a_.access_token, "GET", settings_path()).at("theme"), "dark");

  // Low priority is set through the same call as a custom section, and null afterwards takes the
  // room out of it. Null clears, whereas the empty string above is an error.
  expect_null(client_call("setRoomSection", args(room, "m.lowpriority")));
  wait_for_tags(room, {"m.lowpriority", "u.keep"});
  expect_null(client_call("setRoomSection", args(room, nullptr)));
  wait_for_tags(room, {"u.keep"});

  // The section id is valid in both calls, so the room alone decides the error: a well-formed id
  // the core doesn't hold gives unknownRoom, text that is no room id gives invalidId.
  const auto unknown = client_call("setRoomSection", args("!unknown:x", work_id));
  EXPECT_EQ(unknown.value.value("code", ""), "unknownRoom") << unknown.value;
  const auto malformed = client_call("setRoomSection", args("not a room", work_id));
  EXPECT_EQ(malformed.value.value("code", ""), "invalidId") << malformed.value;
}

TEST_F(Sections, AnAccountWithoutSettingsStartsWithNoSectionsAndFollowsTheOtherClient) {
  ASSERT_TRUE(client_call("watchRoomSections", args(8)).ok);
  // An account without stored settings still gets a first event, an empty list, so a watcher
  // needn't tell "none" from "not loaded yet".
  wait_for_last(8, json::array());

  // The other client writes a section of its own, with an order that lacks it.
  const std::string id = std::string(sections::kCustomSectionPrefix) + "other";
  as(a_.access_token, "PUT", settings_path(),
     {{"RoomList.OrderedCustomSections", {"chats"}},
      {"RoomList.CustomSectionData", {{id, {{"tag", id}, {"name", "Other"}}}}}});
  // The section is listed although the order leaves it out, and it is placed above the rooms. Its
  // data has no space, which is reported as "home-space".
  wait_for_last(8, json::array({section(id, "Other", "home-space", true)}));
}

TEST_F(Sections, RoomAccountDataIsWrittenReadBackAndWatchedOverAllRooms) {
  const std::string type = "org.example.note";
  const auto first = own_room("First");
  const auto second = own_room("Second");
  ASSERT_TRUE(client_call("watchRoomAccountData", args(type, 9)).ok);
  wait_for_last(9, json::array());
  // Null means that the room has no data of this type. An empty object is a value, as the second
  // room shows below.
  EXPECT_TRUE(client_call("roomAccountData", args(first, type)).value.is_null());

  expect_null(client_call("setRoomAccountData", args(first, type, json({{"n", 1}}))));
  // The write's answer doesn't promise that the value can be read back yet, so the read is
  // repeated.
  wait_until([&] {
    return client_call("roomAccountData", args(first, type)).value == json({{"n", 1}});
  });
  // Each event holds the full list of [room id, content] pairs for the watched type.
  wait_for_last(9, json::array({json::array({first, {{"n", 1}}})}));

  expect_null(client_call("setRoomAccountData", args(second, type, json::object())));
  // Another type of the same room is not watched.
  expect_null(
      client_call("setRoomAccountData", args(second, "org.example.other", json({{"x", 1}}))));
  const auto pairs =
      json::array({json::array({first, {{"n", 1}}}), json::array({second, json::object()})});
  json expected = pairs;
  // The server picks the room ids, so either room may sort first from one run to the next.
  if (second < first)
    std::swap(expected[0], expected[1]);  // by room id
  const auto count = wait_for_last(9, expected);
  wait_until([&] {
    return client_call("roomAccountData", args(second, "org.example.other")).value ==
           json({{"x", 1}});
  });
  // Compared only once the other type can be read back: by then the core has taken that change in,
  // and an unchanged count shows that the watch ignored it.
  EXPECT_EQ(events(9).size(), count);

  const auto unknown = client_call("setRoomAccountData", args("!unknown:x", type, json::object()));
  EXPECT_EQ(unknown.value.value("code", ""), "unknownRoom") << unknown.value;
  // The content is a JSON string where account data must be an object.
  const auto refused = client_call("setRoomAccountData", args(first, type, "not an object"));
  EXPECT_EQ(refused.value.value("code", ""), "matrix") << refused.value;
}

}  // namespace
}  // namespace halvorsine::integration
