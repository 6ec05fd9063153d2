/*
 * Gathers what the unread scan needs for one room: cached events, receipts, push rules and push
 * context. A failed read of rules, events or receipts fails the whole load.
 */
#include "core/room_list/unread_scan.hpp"

#include <nlohmann/json.hpp>

#include "sdk/room_list/room_list_service.hpp"

namespace halvorsine::room_list {

Expected<UnreadScanInput, sdk::Error> load_unread_scan_input(sdk::rooms::RoomStore& store,
                                                             const sdk::rooms::RoomInfo& room,
                                                             const std::string& own_user_id) {
  auto rules = sdk::room_list::stored_push_rules(store);
  if (!rules)
    return unexpected(std::move(rules.error()));
  UnreadScanInput input;
  input.own_user_id = own_user_id;
  auto items = store.latest_events(room.room_id, kScanView);
  if (!items)
    return unexpected(std::move(items.error()));
  input.events = sdk::room_list::cached_events(*items);
  auto receipts = store.receipts(room.room_id);
  if (!receipts)
    return unexpected(std::move(receipts.error()));
  input.receipts = std::move(*receipts);
  // With no stored rules, both rules and context stay unset. A context that cannot be built is not
  // an error either: the scan then still finds explicit mentions and replies, but no keyword
  // highlights.
  if (!rules->empty()) {
    input.rules = std::move(*rules);
    auto context = sdk::room_list::room_push_context(store, room, own_user_id);
    if (context)
      input.context = std::move(*context);
  }
  return input;
}

}  // namespace halvorsine::room_list
