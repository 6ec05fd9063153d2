/*
 * Serves runs of a room's events from a store ordered by position and closes holes in it with
 * pages from the server. When before or after runs into a gap, it calls fill_gap, which fetches
 * with the gap's payload as token, decrypts if an encryption was given and stores the page.
 * Fetched events don't go straight to the caller: they are stored and then read again, which is
 * how they get their positions. latest and between only read.
 */
#include "sdk/event_cache/room_event_cache.hpp"

#include <algorithm>
#include <limits>

#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/event_cache/gap_fill.hpp"
#include "sdk/event_cache/messages_page.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::event_cache {
namespace {

using boost::asio::awaitable;
using rooms::TimelineItem;

// How many items one read of the store takes when walking the cached timeline.
constexpr std::size_t kReadPage = 200;
// How many events one request asks for when a gap among new events is filled.
constexpr std::size_t kGapPage = 100;

// The events after the last gap of `items` (oldest first).
std::vector<CachedEvent> events_after_last_gap(const std::vector<TimelineItem>& items) {
  // The search starts at the newest item, and base() of the reverse iterator is the item just
  // after the gap: of [e1, gap, e2, e3] it keeps e2 and e3. Without a gap base() is begin(), so
  // every item is kept.
  auto last_gap = std::find_if(items.rbegin(), items.rend(),
                               [](const TimelineItem& item) { return item.is_gap(); });
  std::vector<CachedEvent> events;
  for (auto it = last_gap.base(); it != items.end(); ++it)
    events.push_back({it->position, it->event_id, it->payload});
  return events;
}

bool has_gap(const std::vector<TimelineItem>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const TimelineItem& item) { return item.is_gap(); });
}

}  // namespace

RoomEventCache::RoomEventCache(std::shared_ptr<rooms::RoomStore> store, const api::ApiClient& api,
                               std::string room_id, std::shared_ptr<crypto::Encryption> encryption)
    : store_(std::move(store)),
      api_(api),
      room_id_(std::move(room_id)),
      encryption_(std::move(encryption)) {}

awaitable<Expected<CachedEvents, Error>> RoomEventCache::latest(std::size_t count) {
  auto read = [&] { return store_->latest_events(room_id_, count); };
  auto items = co_await client::run_blocking(read);
  if (!items)
    co_return unexpected(std::move(items.error()));
  CachedEvents run;
  run.events = events_after_last_gap(*items);
  // A short read without a gap means nothing older is stored. When exactly `count` items are left
  // this stays false, and a later before() finds no items and reports the start.
  run.start_reached = !has_gap(*items) && items->size() < count;
  co_return run;
}

awaitable<Expected<CachedEvents, Error>> RoomEventCache::before(std::int64_t position,
                                                                std::uint16_t count) {
  auto read = [&] {
    // Even with a count of 0 one item is read, to tell a gap, an event and the start apart; the
    // trim below then drops that event.
    return store_->events_before(room_id_, position, std::max<std::size_t>(count, 1));
  };
  auto items = co_await client::run_blocking(read);
  if (!items)
    co_return unexpected(std::move(items.error()));
  CachedEvents run;
  if (items->empty()) {
    run.start_reached = true;
    co_return run;
  }
  if (!items->back().is_gap()) {
    run.events = events_after_last_gap(*items);
    if (run.events.size() > count)
      run.events.erase(run.events.begin(), run.events.end() - count);
    run.start_reached = !has_gap(*items) && items->size() < std::max<std::size_t>(count, 1);
    co_return run;
  }
  // A gap stands right before `position`: fetch what it stands for, then read again.
  const TimelineItem gap = items->back();
  auto filled = co_await fill_gap(gap.position, gap.payload, count);
  if (!filled)
    co_return unexpected(std::move(filled.error()));
  // The same read now sees what was stored. If a gap still stands right before `position`, the run
  // stays empty.
  auto reread = co_await client::run_blocking(read);
  if (!reread)
    co_return unexpected(std::move(reread.error()));
  if (!reread->empty() && !reread->back().is_gap())
    run.events = events_after_last_gap(*reread);
  run.start_reached = *filled;
  co_return run;
}

awaitable<Expected<std::optional<std::vector<CachedEvent>>, Error>> RoomEventCache::after(
    std::int64_t position, std::size_t expected_count, std::size_t max_fetched) {
  using Answer = std::optional<std::vector<CachedEvent>>;
  // Read back from the newest item until `position`: first as many as announced (and two more,
  // so that the item at `position` shows that nothing else came), then in pages.
  std::size_t count = expected_count + 2;
  // The cursor is an exclusive upper bound that moves only past events, not gaps, so the read
  // after a fill starts above the filled gap and picks up the stored page.
  std::int64_t cursor = std::numeric_limits<std::int64_t>::max();
  // Counts events asked for, not received, so empty pages use up the budget too and the loop ends:
  // with 1000 allowed, at most ten fills of 100.
  std::size_t fetched = 0;
  std::vector<CachedEvent> newest_first;
  for (;;) {
    auto read = [&] { return store_->events_before(room_id_, cursor, count); };
    auto items = co_await client::run_blocking(read);
    if (!items)
      co_return unexpected(std::move(items.error()));
    std::optional<TimelineItem> gap;
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
      if (it->position <= position) {
        std::reverse(newest_first.begin(), newest_first.end());
        co_return Answer(std::move(newest_first));
      }
      if (it->is_gap()) {
        gap = *it;
        break;
      }
      newest_first.push_back({it->position, it->event_id, it->payload});
      cursor = it->position;
    }
    if (gap) {
      // The page is stored below the gap; reading on from the cursor then finds its events.
      if (fetched >= max_fetched)
        co_return Answer();
      const auto page = static_cast<std::uint16_t>(std::min<std::size_t>(kGapPage, max_fetched));
      auto filled = co_await fill_gap(gap->position, gap->payload, page);
      if (!filled)
        co_return unexpected(std::move(filled.error()));
      fetched += page;
    } else if (items->size() < count) {
      co_return Answer();  // `position` is not cached (any more)
    }
    count = kReadPage;
  }
}

awaitable<Expected<std::vector<CachedEvent>, Error>> RoomEventCache::between(std::int64_t oldest,
                                                                             std::int64_t newest) {
  std::vector<CachedEvent> newest_first;
  // One above `newest`, as events_before leaves out the position it is given.
  std::int64_t cursor = newest + 1;
  for (;;) {
    auto read = [&] { return store_->events_before(room_id_, cursor, kReadPage); };
    auto items = co_await client::run_blocking(read);
    if (!items)
      co_return unexpected(std::move(items.error()));
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
      if (it->position < oldest)
        break;
      if (!it->is_gap())
        newest_first.push_back({it->position, it->event_id, it->payload});
    }
    // The size test comes first since an empty page has no front(). Unlike in after, gaps move the
    // cursor too, as they are skipped and not filled.
    if (items->size() < kReadPage || items->front().position <= oldest)
      break;
    cursor = items->front().position;
  }
  std::reverse(newest_first.begin(), newest_first.end());
  co_return newest_first;
}

// Results are matched to events by index. The texts sent are copies, so an event without a result
// keeps the text it came with. Needs encryption_ to be set, which fill_gap checks.
awaitable<void> RoomEventCache::decrypt_page(MessagesPage& page) {
  std::vector<std::string> texts;
  texts.reserve(page.events.size());
  for (const auto& event : page.events)
    texts.push_back(event.json);
  auto readable = co_await encryption_->decrypt_loaded_events(room_id_, std::move(texts));
  for (std::size_t i = 0; i < page.events.size() && i < readable.size(); ++i)
    page.events[i].json = std::move(readable[i]);
}

awaitable<Expected<bool, Error>> RoomEventCache::fill_gap(std::int64_t gap_position,
                                                          std::string token, std::uint16_t count) {
  auto place = [&]() -> Expected<std::int64_t, Error> {
    auto before = store_->events_before(room_id_, gap_position, 1);
    if (!before)
      return unexpected(std::move(before.error()));
    if (before->empty())
      return std::numeric_limits<std::int64_t>::max();
    // With the gap at 100 and the item before it at 90, nine positions lie free and this gives 8,
    // one fewer.
    return gap_position - before->front().position - 2;
  };
  auto room = co_await client::run_blocking(place);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // Checked before the request, so that no page is fetched for which there is no room.
  if (*room < 1)
    co_return unexpected(Error::local("no place left in the cached timeline before this gap"));
  // A count of 0 still asks for one event, and a room of 8 cuts a count of 100 to 8. The result
  // fits 32 bits because `count` has 16.
  const auto limit =
      static_cast<std::uint32_t>(std::min<std::int64_t>(std::max<std::uint16_t>(count, 1), *room));
  auto page = co_await fetch_messages(api_, room_id_, std::move(token), Direction::backward, limit);
  if (!page)
    co_return unexpected(std::move(page.error()));
  if (encryption_)
    co_await decrypt_page(*page);
  auto store = [&] { return store_gap_page(*store_, room_id_, gap_position, *page); };
  co_return co_await client::run_blocking(store);
}

}  // namespace halvorsine::sdk::event_cache
