// Taking a change by patching the items it touches gives exactly the items a whole build gives.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "sdk/observable/vector_editor.hpp"
#include "sdk/timeline/item_builder.hpp"
#include "sdk/timeline/item_diff.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

constexpr std::uint64_t kStart = 1709287200000;  // 2024-03-01 10:00 UTC
constexpr std::uint64_t kHour = 3600 * 1000;
const char* const kUsers[] = {"@ann:s", "@bob:s", "@cat:s"};

ParsedEvent event(json value) {
  return *parse_event(value.dump());
}

// Items as a timeline keeps them: the full build's layout, and what its subscribers saw.
struct Kept {
  std::vector<TimelineItem> items;
  std::optional<ItemLayout> layout;
  VectorDiffBatch<TimelineItem> last_batch;
  bool patched = false;

  void rebuild(const ItemSources& sources, const ItemSelection& selection) {
    auto built = build_items_with_layout(sources, selection);
    layout = std::move(built.layout);
    last_batch.clear();
    VectorEditor<TimelineItem> editor(items, last_batch);
    edit_to(editor, std::move(built.items));
    patched = false;
  }

  void take(const ItemSources& sources, const ItemSelection& selection,
            const ItemChanges& changes) {
    last_batch.clear();
    VectorEditor<TimelineItem> editor(items, last_batch);
    patched = layout && take_item_changes(editor, sources, selection, changes, *layout);
    if (!patched)
      rebuild(sources, selection);
  }
};

// A room where the next event is drawn at random: mostly plain messages and replies, with
// edits, reactions, redactions, thread replies, polls, membership changes, hours and days going
// by (a clock going back now and then), read receipts and the read marker moving.
class RandomRoom {
 public:
  explicit RandomRoom(unsigned seed) : random_(seed) {}

  ItemChanges step(ItemSources& sources) {
    ItemChanges changes;
    const int what = pick(100);
    if (what < 12) {
      move_receipt(sources);
      changes.receipts = true;
    } else if (what < 18) {
      if (!sources.events.empty())
        sources.fully_read = sources.events[pick(sources.events.size())].event_id;
      changes.fully_read = true;
    } else {
      sources.events.push_back(next_event(sources));
      changes.appended = true;
    }
    return changes;
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  std::string some_loaded_id(const ItemSources& sources) {
    if (sources.events.empty() || pick(8) == 0)
      return "$not-loaded" + std::to_string(pick(4));
    return sources.events[pick(sources.events.size())].event_id;
  }

  void move_receipt(ItemSources& sources) {
    const std::string user = kUsers[pick(3)];
    const std::string type = pick(4) == 0 ? "m.read.private" : "m.read";
    std::erase_if(sources.receipts, [&](const rooms::Receipt& r) {
      return r.user_id == user && r.receipt_type == type;
    });
    sources.receipts.push_back({type, "", user, some_loaded_id(sources), now_});
  }

  ParsedEvent next_event(const ItemSources& sources) {
    const int step = static_cast<int>(pick(20));
    now_ += step == 0 ? 26 * kHour : step == 1 ? 0 - 30 * kHour : kHour / 10;
    const std::string id = "$e" + std::to_string(++count_);
    const std::string sender = kUsers[pick(3)];
    json content = {{"msgtype", "m.text"}, {"body", "message " + id}};
    std::string type = "m.room.message";
    json extra = json::object();
    switch (pick(16)) {
      case 0:
      case 1:
        content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", some_loaded_id(sources)}}}};
        break;
      case 2:
        content = {
            {"msgtype", "m.text"},
            {"body", "* edited"},
            {"m.new_content", {{"msgtype", "m.text"}, {"body", "edited " + id}}},
            {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", some_loaded_id(sources)}}}};
        break;
      case 3:
        type = "m.reaction";
        content = {
            {"m.relates_to",
             {{"rel_type", "m.annotation"}, {"event_id", some_loaded_id(sources)}, {"key", "👍"}}}};
        break;
      case 4:
        type = "m.room.redaction";
        content = {{"redacts", some_loaded_id(sources)}};
        break;
      case 5:
        content["m.relates_to"] = {{"rel_type", "m.thread"}, {"event_id", some_loaded_id(sources)}};
        break;
      case 6:
        type = "org.matrix.msc3381.poll.start";
        content = {{"org.matrix.msc3381.poll.start",
                    {{"question", {{"body", "Lunch?"}}},
                     {"answers", json::array({{{"id", "a"}, {"body", "Yes"}}})}}}};
        break;
      case 7:
        type = "m.room.member";
        extra = {{"state_key", sender}};
        content = {{"membership", "join"}, {"displayname", "Name " + id}};
        break;
      default:
        break;
    }
    json value = {{"event_id", id},
                  {"type", type},
                  {"sender", sender},
                  {"origin_server_ts", now_},
                  {"content", content}};
    value.update(extra);
    return event(value);
  }

  std::mt19937 random_;
  std::uint64_t now_ = kStart;
  int count_ = 0;
};

TEST(ItemChanges, PatchedItemsEqualAWholeBuildAfterEveryChange) {
  std::size_t patched = 0, steps = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    for (const bool main : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (main ? " main" : " plain"));
      ItemSources sources;
      sources.own_user_id = "@ann:s";
      sources.profiles["@bob:s"] = SenderProfile{true, "Bob", std::nullopt};
      sources.start_reached = seed % 2 == 0;
      const ItemSelection selection =
          main ? ItemSelection{default_event_filter, true, std::nullopt, true} : ItemSelection{};
      Kept kept;
      kept.rebuild(sources, selection);
      RandomRoom room(seed);
      for (int i = 0; i < 150; ++i) {
        const auto changes = room.step(sources);
        kept.take(sources, selection, changes);
        ++steps;
        ASSERT_EQ(kept.items, build_items(sources, selection)) << "after step " << i;
        if (!kept.patched)
          continue;
        ++patched;
        // A patch appends at the end, sets items in place or moves the read marker.
        for (const auto& diff : kept.last_batch) {
          const bool kept_small = std::holds_alternative<diff::Append<TimelineItem>>(diff) ||
                                  std::holds_alternative<diff::Set<TimelineItem>>(diff) ||
                                  std::holds_alternative<diff::Insert<TimelineItem>>(diff) ||
                                  std::holds_alternative<diff::Remove>(diff);
          EXPECT_TRUE(kept_small) << "after step " << i;
        }
      }
    }
  }
  // Edits, reactions, redactions and thread replies take the short way too: only a redacted
  // reaction or redaction shown as an item of its own (no filter) goes away, which a patch
  // leaves to a whole build.
  EXPECT_GT(patched * 100, steps * 97);
}

// Scrolling back: older events go in front a page at a time while new ones keep coming, with
// the relations between them (replies, reactions and edits of events loaded only later).
TEST(ItemChanges, PagesOfOlderEventsGoInFrontAsAWholeBuildPutsThem) {
  std::size_t prepends = 0, patched_prepends = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    for (const bool main : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (main ? " main" : " plain"));
      const ItemSelection selection =
          main ? ItemSelection{default_event_filter, true, std::nullopt, true} : ItemSelection{};
      // The room's history, made as it happened; the timeline starts with its newest events.
      ItemSources history;
      RandomRoom room(seed);
      while (history.events.size() < 120)
        room.step(history);
      ItemSources sources;
      sources.own_user_id = "@ann:s";
      sources.receipts = history.receipts;
      sources.fully_read = history.fully_read;
      std::vector<ParsedEvent> older = history.events;
      sources.events.assign(older.end() - 10, older.end());
      older.resize(older.size() - 10);
      Kept kept;
      kept.rebuild(sources, selection);
      std::mt19937 random(seed);
      for (int i = 0; i < 80; ++i) {
        ItemChanges changes;
        if (random() % 3 == 0) {
          const std::size_t count = std::min<std::size_t>(older.size(), random() % 6);
          sources.events.insert(sources.events.begin(), older.end() - count, older.end());
          older.resize(older.size() - count);
          sources.start_reached = older.empty();
          changes.prepended = count;
          ++prepends;
        } else {
          changes = room.step(sources);
        }
        kept.take(sources, selection, changes);
        ASSERT_EQ(kept.items, build_items(sources, selection)) << "after step " << i;
        if (changes.prepended && kept.patched)
          ++patched_prepends;
      }
    }
  }
  // Only a page that brings back a day shown further on, or that would hide an item, builds
  // every item.
  EXPECT_GT(patched_prepends * 10, prepends * 8);
}

TEST(ItemChanges, LocalEchoesAndChangesNotFollowedLeaveTheBuildToTheCaller) {
  ItemSources sources;
  sources.events.push_back(event({{"event_id", "$a"},
                                  {"type", "m.room.message"},
                                  {"sender", "@bob:s"},
                                  {"origin_server_ts", kStart},
                                  {"content", {{"msgtype", "m.text"}, {"body", "a"}}}}));
  const ItemSelection selection{default_event_filter, true, std::nullopt, true};
  auto built = build_items_with_layout(sources, selection);
  ASSERT_TRUE(built.layout);
  std::vector<TimelineItem> items = built.items;
  VectorDiffBatch<TimelineItem> batch;
  VectorEditor<TimelineItem> editor(items, batch);

  // Events that went in front of the loaded ones (pagination) are no append.
  ItemSources paged = sources;
  paged.events.insert(paged.events.begin(),
                      event({{"event_id", "$older"},
                             {"type", "m.room.message"},
                             {"sender", "@bob:s"},
                             {"origin_server_ts", kStart - 1},
                             {"content", {{"msgtype", "m.text"}, {"body", "older"}}}}));
  auto layout = *built.layout;
  EXPECT_FALSE(take_item_changes(editor, paged, selection, {.receipts = true}, layout));

  ItemSources echoing = sources;
  send_queue::LocalEcho echo;
  echo.transaction_id = "t1";
  echo.event_type = "m.room.message";
  echo.content = R"({"msgtype":"m.text","body":"mine"})";
  echoing.echoes.push_back(echo);
  EXPECT_FALSE(take_item_changes(editor, echoing, selection, {.appended = true}, layout));
  EXPECT_FALSE(build_items_with_layout(echoing, selection).layout);
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(items, built.items);
}

}  // namespace
}  // namespace halvorsine::sdk::timeline
