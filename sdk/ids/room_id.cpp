/*
 * Parses both forms of room id, trying the hash form before the one with a server name.
 */
#include "sdk/ids/room_id.hpp"

#include "sdk/ids/reference_hash.hpp"
#include "sdk/ids/sigil_identifier.hpp"

namespace halvorsine::sdk::ids {

Expected<RoomId, std::string> parse_room_id(std::string_view text) {
  auto parts = split_sigil_identifier(text, '!');
  if (!parts)
    return unexpected(std::move(parts.error()));
  // Must come before the server check, which would reject a hash for its missing ':'. No colon
  // position is stored.
  if (!parts->server_name && is_url_safe_reference_hash(parts->localpart))
    return RoomId(std::string(text), std::nullopt);
  auto colon = check_server_parts(*parts, is_printable_ascii_without_colon);
  if (!colon)
    return unexpected(std::move(colon.error()));
  return RoomId(std::string(text), *colon);
}

}  // namespace halvorsine::sdk::ids
