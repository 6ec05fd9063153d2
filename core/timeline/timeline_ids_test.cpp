/*
 * Checks how item keys, event ids and room aliases are parsed and refused, and also two small
 * helpers, for Markdown captions and for sign-on stages.
 */
#include "core/timeline/timeline_ids.hpp"

#include <gtest/gtest.h>

#include "core/timeline/markdown_caption.hpp"
#include "core/timeline/sso_stage.hpp"

namespace halvorsine::timeline {
namespace {

TEST(TimelineIds, ItemKeysAreTransactionsOrEventIds) {
  // The bare prefix is accepted and gives an empty transaction id.
  EXPECT_EQ(std::get<TransactionId>(*parse_item_key("txn:")).text, "");
  EXPECT_EQ(std::get<TransactionId>(*parse_item_key("txn:abc")).text, "abc");
  EXPECT_EQ(std::get<sdk::ids::EventId>(*parse_item_key("$e:s")).as_string(), "$e:s");
  // Neither text has the "txn:" prefix, so both go to the event id parser, whose refusal must come
  // through as invalidId.
  for (const char* bad : {"abc", "!room:s"}) {
    const auto key = parse_item_key(bad);
    ASSERT_FALSE(key) << bad;
    EXPECT_EQ(key.error().code(), rpc::CoreError::Code::invalidId) << bad;
  }
  EXPECT_EQ(parse_event_id("!room:s").error().code(), rpc::CoreError::Code::invalidId);
  EXPECT_EQ(parse_room_alias("!room:s").error().code(), rpc::CoreError::Code::invalidId);
  EXPECT_EQ(parse_room_alias("#room:s")->as_string(), "#room:s");
}

TEST(TimelineHelpers, CaptionsAndSignOnStages) {
  // Text without any formatting gives no formatted caption at all, not the same words as HTML.
  EXPECT_EQ(formatted_caption_from_markdown("plain words"), std::nullopt);
  const auto html = formatted_caption_from_markdown("**bold**");
  ASSERT_TRUE(html);
  EXPECT_EQ(html->format, "org.matrix.custom.html");
  EXPECT_EQ(html->body, "<strong>bold</strong>");
  EXPECT_TRUE(is_sso_stage("m.login.sso"));
  EXPECT_TRUE(is_sso_stage("org.matrix.login.sso"));
  EXPECT_FALSE(is_sso_stage("m.login.password"));
}

}  // namespace
}  // namespace halvorsine::timeline
