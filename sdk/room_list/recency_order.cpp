/*
 * Compares by descending event time, reading a missing time as 0, and goes on to the next key only
 * on a tie.
 */
#include "sdk/room_list/recency_order.hpp"

namespace halvorsine::sdk::room_list {

bool recency_before(const RoomListItem& a, const RoomListItem& b) {
  const auto ts_a = a.info.latest_event_ts.value_or(0);
  const auto ts_b = b.info.latest_event_ts.value_or(0);
  if (ts_a != ts_b)
    return ts_a > ts_b;
  if (a.display_name != b.display_name)
    return a.display_name < b.display_name;
  return a.room_id() < b.room_id();
}

}  // namespace halvorsine::sdk::room_list
