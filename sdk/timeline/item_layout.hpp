#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorsine::sdk::timeline {

// Where a build put the items of a timeline's loaded events, kept so that the next change can
// be taken by patching the items it touches rather than building every item again (see
// `take_item_changes`). Only made for timelines without local echoes: echoes follow the remote
// items and their own relations reach into them.
struct ItemLayout {
  // How many loaded events the items were built from.
  std::size_t event_count = 0;
  // Each loaded event's place among the loaded events, by event id.
  std::map<std::string, std::size_t, std::less<>> event_index;
  // Each remote item's event (its place among the loaded events), in item order.
  std::vector<std::size_t> remote_events;
  // Each remote item's place in the items.
  std::vector<std::size_t> remote_positions;
  // The loaded events that edit, react to, redact, vote on or answer in a thread an event (by
  // that event's id), and those that reply to it; each as its place among the loaded events,
  // oldest first. They say which items a new event touches and what rebuilding one item reads.
  std::map<std::string, std::vector<std::size_t>, std::less<>> about;
  std::map<std::string, std::vector<std::size_t>, std::less<>> answers;
  // The days that have a divider, and the day of the last remote item.
  std::set<std::uint64_t> days_shown;
  std::optional<std::uint64_t> last_day;
  // Where the read marker stands among the items, when shown.
  std::optional<std::size_t> marker_position;
  // The remote items that carry read receipts.
  std::set<std::size_t> with_receipts;
};

}  // namespace halvorsine::sdk::timeline
