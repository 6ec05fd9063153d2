/*
 * Wraps the two sdk id parsers: a good id is moved through unchanged, and a parser error becomes
 * an RPC error that callers can return as it is.
 */
#include "core/client/identifiers.hpp"

namespace halvorsine::client {

Expected<sdk::ids::RoomId, rpc::CoreError> parse_room_id(std::string_view text) {
  auto id = sdk::ids::parse_room_id(text);
  if (!id)
    return unexpected(rpc::CoreError::invalid_id(std::move(id.error())));
  return std::move(*id);
}

Expected<sdk::ids::UserId, rpc::CoreError> parse_user_id(std::string_view text) {
  auto id = sdk::ids::parse_user_id(text);
  if (!id)
    return unexpected(rpc::CoreError::invalid_id(std::move(id.error())));
  return std::move(*id);
}

}  // namespace halvorsine::client
