// Writer tests of the records that travel beside the timeline.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/records/search_hit.hpp"
#include "core/records/state_change.hpp"
#include "core/records/thread_page.hpp"
#include "core/records/typing_user.hpp"
#include "core/records/upload_progress.hpp"
#include "core/records/url_preview.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// A user without a display name keeps the key with `null`, so both array elements have the same
// keys. An upload that has just started writes zeros and not nulls. The largest total is 2^64 - 1
// and must come out digit for digit: a double would round it to 18446744073709551616.
TEST(MessageRecordsTest, TypingUsersAndUploadProgress) {
  expect_golden({
      golden("nobody typing", std::vector<TypingUser>{}, "[]"),
      golden("typing users",
             std::vector<TypingUser>{{.user_id = "@a:s"}, {.user_id = "@b:s", .display_name = "B"}},
             R"([{"userId":"@a:s","displayName":null},{"userId":"@b:s","displayName":"B"}])"),
      golden("upload just started", UploadProgress{}, R"({"current":0,"total":0})"),
      golden("upload of the largest size",
             UploadProgress{.current = 1, .total = std::numeric_limits<std::uint64_t>::max()},
             R"({"current":1,"total":18446744073709551615})"),
  });
}

// With just the address set, the six other keys must still appear, as `null`. In the second case
// the description holds plain quotes in memory, while the raw expected text shows the backslashes
// that the writer has to add. The raw literals stand side by side and join into one text, so a
// comma lost at the end of a piece would break the comparison.
TEST(MessageRecordsTest, UrlPreview) {
  expect_golden({
      golden("page without image", UrlPreview{.url = "https://x.org"},
             R"({"url":"https://x.org","title":null,"description":null,"siteName":null,)"
             R"("imageUrl":null,"imageWidth":null,"imageHeight":null})"),
      golden("page with all",
             UrlPreview{.url = "https://x.org",
                        .title = "X",
                        .description = "About \"X\"",
                        .site_name = "X.org",
                        .image_url = "mxc://s/og",
                        .image_width = 1200,
                        .image_height = 630},
             R"({"url":"https://x.org","title":"X","description":"About \"X\"",)"
             R"("siteName":"X.org","imageUrl":"mxc://s/og","imageWidth":1200,)"
             R"("imageHeight":630})"),
  });
}

TEST(MessageRecordsTest, ThreadPages) {
  // Sets four members and leaves the rest at their defaults, which shows how these differ in the
  // output: `replies` is the number 0 and `participated` is false, while `html` and the three
  // `latest` members are `null`.
  const ThreadInfo bare{.root_event_id = "$root", .sender = "@a:s", .body = "Q", .timestamp = 5};
  // A page without a following one writes `"next":null` and does not drop the key. The full thread
  // is nested in a page, so the last case also covers the record as an array element.
  expect_golden({
      golden("last page of a room without threads", ThreadPage{}, R"({"threads":[],"next":null})"),
      golden("thread without a latest reply", bare,
             R"({"rootEventId":"$root","sender":"@a:s","body":"Q","html":null,"timestamp":5,)"
             R"("replies":0,)"
             R"("latestSender":null,"latestBody":null,"latestTimestamp":null,)"
             R"("participated":false})"),
      golden("page with a full thread and a next token",
             ThreadPage{.threads = {ThreadInfo{.root_event_id = "$root",
                                               .sender = "@a:s",
                                               .body = "Q",
                                               .html = "<b>Q</b>",
                                               .timestamp = 5,
                                               .replies = 2,
                                               .latest_sender = "@b:s",
                                               .latest_body = "A",
                                               .latest_timestamp = 9,
                                               .participated = true}},
                        .next = "batch-2"},
             R"({"threads":[{"rootEventId":"$root","sender":"@a:s","body":"Q",)"
             R"("html":"<b>Q</b>","timestamp":5,)"
             R"("replies":2,"latestSender":"@b:s","latestBody":"A","latestTimestamp":9,)"
             R"("participated":true}],"next":"batch-2"})"),
  });
}

TEST(MessageRecordsTest, SearchHitsAndStateChanges) {
  expect_golden({
      golden("search hit",
             SearchHit{.room_id = "!r:s",
                       .event_id = "$e",
                       .sender = "@a:s",
                       .body = "line\nbreak",
                       .timestamp = 7},
             R"({"roomId":"!r:s","eventId":"$e","sender":"@a:s","body":"line\nbreak",)"
             R"("timestamp":7})"),
      golden("text escaped as JSON requires, other characters as UTF-8",
             SearchHit{.room_id = "!r:s",
                       .event_id = "$e",
                       .sender = "@a:s",
                       .body = "quote\" back\\ tab\t bell\x07 caf\u00e9 \U0001F389 bad\xff",
                       .timestamp = 0},
             "{\"roomId\":\"!r:s\",\"eventId\":\"$e\",\"sender\":\"@a:s\",\"body\":"
             "\"quote\\\" back\\\\ tab\\t bell\\u0007 caf\u00e9 \U0001F389 bad\uFFFD\","
             "\"timestamp\":0}"),
      golden("state change with an empty state key",
             StateChange{.room_id = "!r:s", .event_type = "m.room.name"},
             R"({"roomId":"!r:s","eventType":"m.room.name","stateKey":""})"),
  });
}

}  // namespace
}  // namespace halvorsine::records
