/*
 * Checks the method tables directly and then dispatch through a whole test core. The table tests
 * fix the counts and the exact matching of names; the dispatch tests fix the error text the page
 * gets for known and unknown names. Adding, moving or removing a method means updating the numbers
 * here.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/rpc/method_table.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using testing::CoreTestDriver;

TEST(MethodTables, HoldEveryMethodOnceInTwelveTables) {
  const auto infos = method_infos();
  // The tables themselves hold 237 entries; `setFilter` is answered before they are searched and
  // has no entry.
  EXPECT_EQ(infos.size() + 1, 238u);  // and the inline RoomListSubscription.setFilter
  std::map<int, std::size_t> per_table;
  std::map<std::string_view, std::size_t> per_class;
  std::set<std::string_view> full_names;
  for (const MethodInfo& info : infos) {
    ++per_table[info.table];
    ++per_class[info.class_name];
    // `insert` reports false for a name already in the set, which exposes duplicates.
    EXPECT_TRUE(full_names.insert(info.full_name).second) << info.full_name;
    // Compares addresses, so the lookup must give this very entry and not an equal one elsewhere.
    EXPECT_EQ(find_method(info.class_name, info.method_name), &info) << info.full_name;
  }
  EXPECT_EQ(per_table, (std::map<int, std::size_t>{{1, 35}, {2, 38}, {3, 44}, {4, 27}, {5, 27}, {6, 12},
                                                   {7, 3}, {8, 4}, {9, 25}, {10, 2}, {11, 9}, {12, 11}}));
  // These counts also add up to 237. No table holds more than 44 methods, so the 185 of
  // `HalvorClient` are spread over several.
  EXPECT_EQ(per_class, (std::map<std::string_view, std::size_t>{{"HalvorClient", 185}, {"RoomTimeline", 25},
                                                               {"CallSession", 11}, {"VerificationFlow", 9},
                                                               {"QrLoginControl", 4}, {"PendingLogin", 3}}));
  EXPECT_EQ(find_method("HalvorClient", "joinUpgradedRoom")->table, 10);
  std::size_t without_object = 0;
  // Counts the methods that can be called without a live object.
  for (const MethodInfo& info : infos) without_object += info.needs_object ? 0 : 1;
  EXPECT_EQ(without_object, 14u);
}

// Matching ignores neither case nor spaces, and a dot in a name gets no special treatment. A
// method must also belong to the class asked for: `confirm` is refused under `RoomTimeline`.
TEST(MethodTables, NamesMatchWholeAndExactly) {
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"HalvorClient", "StartSync"},  {"halvorClient", "startSync"}, {"HalvorClient", "startsync"},
      {"HalvorClient", " startSync"}, {"HalvorClient", "startSync "}, {"HalvorClient", ""},
      {"", "startSync"},              {"RoomTimeline", "confirm"},   {"HalvorClient", "start.Sync"},
      {"HalvorClient.startSync", ""}, {"RoomListSubscription", "watch"}};
  for (const auto& [cls, method] : refused) {
    EXPECT_EQ(find_method(cls, method), nullptr) << cls << "." << method;
  }
  // One name under two classes names two methods.
  EXPECT_NE(find_method("HalvorClient", "leave"), find_method("CallSession", "leave"));
  EXPECT_NE(find_method("HalvorClient", "sendEvent"), find_method("RoomTimeline", "sendEvent"));
}

// The answer shows how far a call got. "Released" or "cancelled" means the method was found and
// its object was not, while "unknown method" means that no handler matched.
TEST(Dispatch, AnswersUnknownAndUnbuiltMethods) {
  CoreTestDriver driver;
  struct Case {
    std::string method;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // Found: the handler's first step looks for the object, and there is none under 42.
      {"HalvorClient.startSync", R"({"code":"sdk","message":"this HalvorClient was released"})"},
      {"HalvorClient.joinUpgradedRoom", R"({"code":"sdk","message":"this HalvorClient was released"})"},
      {"RoomTimeline.confirm", R"({"code":"sdk","message":"unknown method RoomTimeline.confirm"})"},
      {"HalvorClient.StartSync", R"({"code":"sdk","message":"unknown method HalvorClient.StartSync"})"},
      {"HalvorClient.", R"({"code":"sdk","message":"unknown method HalvorClient."})"},
      {".startSync", R"({"code":"sdk","message":"unknown method .startSync"})"},
      {"HalvorClient.start.Sync", R"({"code":"sdk","message":"unknown method HalvorClient.start.Sync"})"},
      {"startSync", R"({"code":"sdk","message":"unknown method startSync"})"},
      {"Odd\"Class.x", R"({"code":"sdk","message":"unknown method Odd\"Class.x"})"},
      {"RoomListSubscription.watch", R"({"code":"sdk","message":"unknown method RoomListSubscription.watch"})"},
      {"RoomListSubscription.setFilter", R"({"code":"sdk","message":"this room list was cancelled"})"},
  };
  for (const auto& [method, answer] : cases) {
    // Every case gets the same arguments and handle 42, so only the name can change the answer.
    const auto reply = driver.call(method, R"([7, {}])", 42);
    EXPECT_FALSE(reply.ok) << method;
    EXPECT_EQ(reply.json, answer) << method;
  }
}

// Were the arguments decoded first, the missing blob 9 or handle 77 could decide the error instead
// of the name.
TEST(Dispatch, UnknownMethodIsFoundBeforeArgumentsAreRead) {
  CoreTestDriver driver;
  // Malformed-looking arguments and a blob reference to nothing: still "unknown method".
  const auto reply = driver.call("HalvorClient.nothing", R"([{"$bytes": 9}, {"$handle": 77}])", 5);
  EXPECT_EQ(reply.json, R"({"code":"sdk","message":"unknown method HalvorClient.nothing"})");
}

}  // namespace
}  // namespace halvorsine::rpc
