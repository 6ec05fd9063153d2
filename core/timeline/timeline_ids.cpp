/*
 * Wraps the SDK's id parsers so that a rejected text becomes an invalidId error carrying the
 * parser's cause, and tells the two forms of item key apart.
 */
#include "core/timeline/timeline_ids.hpp"

namespace halvorsine::timeline {

Expected<sdk::ids::EventId, rpc::CoreError> parse_event_id(std::string_view text) {
  auto id = sdk::ids::parse_event_id(text);
  if (!id)
    return unexpected(rpc::CoreError::invalid_id(std::move(id.error())));
  return std::move(*id);
}

Expected<sdk::ids::RoomAlias, rpc::CoreError> parse_room_alias(std::string_view text) {
  auto alias = sdk::ids::parse_room_alias(text);
  if (!alias)
    return unexpected(rpc::CoreError::invalid_id(std::move(alias.error())));
  return std::move(*alias);
}

Expected<ItemId, rpc::CoreError> parse_item_key(std::string_view text) {
  constexpr std::string_view kLocalPrefix = "txn:";
  // The prefix is tested first, so such keys skip the event id check: "txn:abc" gives "abc",
  // "txn:" gives "".
  if (text.starts_with(kLocalPrefix))
    return ItemId(TransactionId{std::string(text.substr(kLocalPrefix.size()))});
  auto id = parse_event_id(text);
  if (!id)
    return unexpected(std::move(id.error()));
  return ItemId(std::move(*id));
}

}  // namespace halvorsine::timeline
