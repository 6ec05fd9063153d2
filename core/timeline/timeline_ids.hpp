#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/event_id.hpp"
#include "sdk/ids/room_alias.hpp"

// The identifiers the interface hands back to timeline methods. A rejected text is `invalidId`
// with the parser's cause.
namespace halvorsine::timeline {

Expected<sdk::ids::EventId, rpc::CoreError> parse_event_id(std::string_view text);
Expected<sdk::ids::RoomAlias, rpc::CoreError> parse_room_alias(std::string_view text);

// A local echo's transaction id, from an item key "txn:<transaction id>".
struct TransactionId {
  std::string text;
  friend bool operator==(const TransactionId&, const TransactionId&) = default;
};
using ItemId = std::variant<TransactionId, sdk::ids::EventId>;

// "txn:" and anything after it (also nothing) is a transaction id; any other text must be an
// event id.
Expected<ItemId, rpc::CoreError> parse_item_key(std::string_view text);

}  // namespace halvorsine::timeline
