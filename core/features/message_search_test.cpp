/*
 * Feeds the answer parser one hand-built answer that mixes good results with results broken in one
 * way each, and checks which survive and in what order.
 */
#include "core/features/message_search.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::features {
namespace {

using nlohmann::json;

// A null in `changes` removes that member, since merge_patch follows JSON merge patch; nested
// objects are merged, not replaced.
json result(json changes) {
  json event = {{"room_id", "!r:x"},
                {"event_id", "$e"},
                {"sender", "@b:x"},
                {"origin_server_ts", 5},
                {"content", {{"body", "hi"}}}};
  event.merge_patch(changes);
  return {{"rank", 1}, {"result", event}};
}

TEST(SearchHits, ResultsWithoutAReadableBodyOrAWholeTimeAreLeftOutInOrder) {
  // Of the eight results only the first and the last qualify. The `count` of 9 matches neither
  // number and has no effect.
  const json answer = {
      {"search_categories",
       {{"room_events",
         {{"count", 9},
          {"results",
           {result({{"event_id", "$1"}}),
            result({{"event_id", "$encrypted"},
                    {"content", {{"body", nullptr}, {"ciphertext", "x"}}}}),
            result({{"event_id", "$number"}, {"content", {{"body", 4}}}}),
            result({{"event_id", "$negative"}, {"origin_server_ts", -1}}),
            result({{"event_id", "$fraction"}, {"origin_server_ts", 1.5}}),
            result({{"event_id", "$nosender"}, {"sender", nullptr}}), json{{"rank", 1}},
            result({{"event_id", "$2"}, {"content", {{"body", ""}}}})}}}}}}};
  const auto hits = search_hits_from_answer(answer);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].event_id, "$1");
  EXPECT_EQ(hits[0].room_id, "!r:x");
  EXPECT_EQ(hits[0].sender, "@b:x");
  EXPECT_EQ(hits[0].body, "hi");
  EXPECT_EQ(hits[0].timestamp, 5u);
  EXPECT_EQ(hits[1].event_id, "$2");
  EXPECT_EQ(hits[1].body, "");
  // An answer without the expected categories gives no hits instead of throwing.
  EXPECT_TRUE(search_hits_from_answer(json::object()).empty());
}

}  // namespace
}  // namespace halvorsine::features
