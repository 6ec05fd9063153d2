/*
 * Puts a page of older events into the free positions under a timeline gap, then closes the gap or
 * moves it further down. Positions count downwards from the gap, since the page runs from newest
 * to oldest. Reading the free space, inserting the events and replacing the gap all happen inside
 * one store write, so they work on the same state of the timeline.
 */
#include "sdk/event_cache/gap_fill.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::event_cache {
namespace {

using rooms::TimelineItem;

// Text that does not parse, or has no string type, counts as not being the creation event.
bool is_room_creation(const std::string& json_text) {
  const auto event = nlohmann::json::parse(json_text, nullptr, false);
  if (!event.is_object())
    return false;
  const auto type = event.find("type");
  return type != event.end() && type->is_string() && *type == "m.room.create";
}

// How many events fit between the gap and the item before it, keeping one place for a new
// gap; unlimited (none) when nothing lies before it.
Expected<std::optional<std::int64_t>, Error> room_below_gap(store::StoreTransaction& tx,
                                                            std::string_view room_id,
                                                            std::int64_t gap_position) {
  auto before = rooms::items_before(tx, room_id, gap_position, 1);
  if (!before)
    return unexpected(std::move(before.error()));
  if (before->empty())
    return std::optional<std::int64_t>();
  // With the gap at 10 and the item before it at 6, 2 events fit: they take 9 and 8, and 7 stays
  // free for a new gap.
  return std::optional<std::int64_t>(gap_position - before->front().position - 2);
}

}  // namespace

Expected<bool, Error> store_gap_page(rooms::RoomStore& store, std::string_view room_id,
                                     std::int64_t gap_position, const MessagesPage& page) {
  bool start_reached = false;
  auto written = store.write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
    auto& tx = writer.transaction();
    auto below = room_below_gap(tx, room_id, gap_position);
    if (!below)
      return unexpected(std::move(below.error()));
    std::int64_t next = gap_position - 1;
    std::int64_t inserted = 0;
    bool met_cached = false;
    bool met_creation = false;
    for (const auto& event : page.events) {
      if (*below && inserted >= **below)
        break;  // no place left below the gap; the rest is fetched again later
      auto cached = rooms::has_cached_event(tx, room_id, event.event_id);
      if (!cached)
        return unexpected(std::move(cached.error()));
      // Meeting a cached event means the page has joined the older part of the timeline, so
      // nothing is missing between them.
      if (*cached) {
        met_cached = true;
        break;
      }
      TimelineItem item{next, TimelineItem::Kind::event, event.event_id, event.json};
      if (auto added = rooms::insert_timeline_item(tx, room_id, item); !added)
        return added;
      --next;
      ++inserted;
      if (is_room_creation(event.json)) {
        met_creation = true;
        break;
      }
    }
    if (auto removed = rooms::remove_gap(tx, room_id, gap_position); !removed)
      return removed;
    const bool server_done = !page.end || page.events.empty();
    if (met_cached || met_creation || server_done) {
      // A server with nothing more to give proves the start only if no cached item lies below the
      // gap.
      start_reached = met_creation || (server_done && !met_cached && !*below);
      return Unit{};
    }
    TimelineItem gap{next, TimelineItem::Kind::gap, {}, *page.end};
    return rooms::insert_timeline_item(tx, room_id, gap);
  });
  if (!written)
    return unexpected(std::move(written.error()));
  return start_reached;
}

}  // namespace halvorsine::sdk::event_cache
