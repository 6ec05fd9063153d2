// The sync filters' bodies: what the regular and the first sync ask the server for.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/sync/sync_filter.hpp"

namespace halvorsine::sdk::sync {
namespace {

using nlohmann::json;

struct FilterCase {
  const char* pointer;
  json regular;  // in sync_filter_definition(20)
  json first;    // in first_sync_filter_definition()
};

TEST(SyncFilterTest, AsksForWhatEachSyncNeeds) {
  const json absent;  // the server's default: everything
  const FilterCase cases[] = {
      {"/room/timeline/limit", 20, kFirstSyncTimelineLimit},
      {"/room/timeline/lazy_load_members", true, true},
      {"/room/timeline/unread_thread_notifications", true, true},
      {"/room/state/lazy_load_members", true, true},
      // Who is typing changes by the second: the first sync leaves it to the next one.
      {"/room/ephemeral/types", {"m.receipt", "m.typing"}, {"m.receipt"}},
      {"/presence/not_types", {"*"}, {"*"}},
      // Account data (tags, read markers, direct chats, push rules) comes with every sync.
      {"/account_data", absent, absent},
      {"/room/account_data", absent, absent},
      // Every event type and every field: the views need all of them.
      {"/room/timeline/types", absent, absent},
      {"/room/timeline/not_types", absent, absent},
      {"/event_fields", absent, absent},
      {"/room/include_leave", absent, absent},
  };
  const auto regular = sync_filter_definition(20);
  const auto first = first_sync_filter_definition();
  for (const auto& c : cases) {
    const json::json_pointer pointer(c.pointer);
    EXPECT_EQ(regular.value(pointer, absent), c.regular) << c.pointer;
    EXPECT_EQ(first.value(pointer, absent), c.first) << c.pointer;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::sync
