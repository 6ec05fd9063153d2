/*
 * Checks how a raw thread root event becomes an entry of the thread list: what is read from the
 * root itself, what from the summary bundled under its unsigned data, and which roots yield no
 * entry. The root helper supplies a minimal valid event, and a case overrides just the fields it
 * is about. Fetching pages is not exercised here.
 */
#include "core/timeline/thread_list.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {
namespace {

using nlohmann::json;

json root(json extra = json::object()) {
  json event = {{"event_id", "$root"},
                {"sender", "@b:hs"},
                {"origin_server_ts", 1000},
                {"content", {{"body", "root text"}}}};
  // update replaces whole top-level keys and does not merge nested objects, so a case that passes
  // "content" also loses the default body.
  event.update(extra);
  return event;
}

TEST(ThreadList, ReadsTheRootAndItsSummary) {
  const json event = root({{"unsigned",
                            {{"m.relations",
                              {{"m.thread",
                                {{"count", 3},
                                 {"current_user_participated", true},
                                 {"latest_event",
                                  {{"sender", "@c:hs"},
                                   {"origin_server_ts", 2000},
                                   {"content", {{"body", "latest"}}}}}}}}}}}});
  const auto info = thread_info_from_event("@a:hs", event);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->root_event_id, "$root");
  EXPECT_EQ(info->sender, "@b:hs");
  EXPECT_EQ(info->body, "root text");
  EXPECT_EQ(info->timestamp, 1000u);
  EXPECT_EQ(info->replies, 3u);
  EXPECT_EQ(info->latest_sender, "@c:hs");
  EXPECT_EQ(info->latest_body, "latest");
  EXPECT_EQ(info->latest_timestamp, 2000u);
  EXPECT_TRUE(info->participated);
}

TEST(ThreadList, KeepsTheRootsHtmlOnlyWhenItWasSentFormatted) {
  const json formatted = {{"body", "- a"},
                          {"format", "org.matrix.custom.html"},
                          {"formatted_body", "<ul><li>a</li></ul>"}};
  // The copy keeps formatted_body and loses only format, so the missing html below can have no
  // other cause.
  json unannounced = formatted;
  unannounced.erase("format");
  EXPECT_EQ(thread_info_from_event("@a:hs", root({{"content", formatted}}))->html,
            "<ul><li>a</li></ul>");
  EXPECT_FALSE(thread_info_from_event("@a:hs", root({{"content", unannounced}}))->html);
  EXPECT_FALSE(thread_info_from_event("@a:hs", root())->html);
}

TEST(ThreadList, FillsWhatIsMissingWithItsDefaults) {
  struct Case {
    const char* name;
    json event;
    std::string own;
    bool participated;
  };
  const json undecryptable = {{"event_id", "$root"},
                              {"sender", "@b:hs"},
                              {"type", "m.room.encrypted"},
                              {"content", {{"ciphertext", "x"}}}};
  // Without a usable participation flag, the root's sender decides: "@b:hs" sent it, so that user
  // took part and "@a:hs" did not. The string "true" does not count as a flag.
  const Case cases[] = {
      {"no summary, someone else's root", root(), "@a:hs", false},
      {"no summary, own root", root(), "@b:hs", true},
      {"participation written as a string",
       root({{"unsigned",
              {{"m.relations", {{"m.thread", {{"current_user_participated", "true"}}}}}}}}),
       "@a:hs", false},
      {"no own user", root(), "", false},
      {"undecryptable root", undecryptable, "@a:hs", false},
  };
  for (const auto& c : cases) {
    const auto info = thread_info_from_event(c.own, c.event);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->participated, c.participated) << c.name;
    EXPECT_FALSE(info->latest_sender) << c.name;
    EXPECT_FALSE(info->latest_body) << c.name;
    EXPECT_FALSE(info->latest_timestamp) << c.name;
  }
  // A root without body or time still gives an entry, with an empty body and zeros, while the
  // latest fields checked above stay unset.
  const auto undecrypted = thread_info_from_event("@a:hs", undecryptable);
  EXPECT_EQ(undecrypted->body, "");
  EXPECT_EQ(undecrypted->timestamp, 0u);
  EXPECT_EQ(undecrypted->replies, 0u);
}

TEST(ThreadList, LeavesOutRootsWithoutSenderOrEventId) {
  json no_sender = root();
  no_sender.erase("sender");
  json numeric_id = root();
  // The id is present here but is a number, so presence alone does not make a root acceptable.
  numeric_id["event_id"] = 7;
  EXPECT_FALSE(thread_info_from_event("@a:hs", no_sender));
  EXPECT_FALSE(thread_info_from_event("@a:hs", numeric_id));
  EXPECT_FALSE(thread_info_from_event("@a:hs", json::array()));
}

TEST(ThreadList, ALatestEventWithoutTimeHasNoLatestTimestamp) {
  // The latest event has a sender but no time. Its timestamp stays unset, unlike the root's own,
  // which falls back to 0.
  const json event = root(
      {{"unsigned", {{"m.relations", {{"m.thread", {{"latest_event", {{"sender", "@c:hs"}}}}}}}}}});
  const auto info = thread_info_from_event("@a:hs", event);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->latest_sender, "@c:hs");
  EXPECT_FALSE(info->latest_timestamp);
}

}  // namespace
}  // namespace halvorsine::timeline
