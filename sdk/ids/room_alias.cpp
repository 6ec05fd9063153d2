#include "sdk/ids/room_alias.hpp"

#include <algorithm>

#include "sdk/ids/sigil_identifier.hpp"

namespace halvorsine::sdk::ids {
namespace {

// No ASCII control character, space or DEL; bytes of other UTF-8 characters are allowed.
bool has_no_space_or_control(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

}  // namespace

Expected<RoomAlias, std::string> parse_room_alias(std::string_view text) {
  auto parts = split_sigil_identifier(text, '#');
  if (!parts)
    return unexpected(std::move(parts.error()));
  auto colon = check_server_parts(*parts, has_no_space_or_control);
  if (!colon)
    return unexpected(std::move(colon.error()));
  return RoomAlias(std::string(text), *colon);
}

}  // namespace halvorsine::sdk::ids
