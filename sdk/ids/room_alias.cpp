#include "sdk/ids/room_alias.hpp"

#include <algorithm>

#include "sdk/ids/server_name.hpp"
#include "sdk/ids/sigil_identifier.hpp"

namespace halvorsine::sdk::ids {
namespace {

// ASCII control characters, space and DEL; bytes of other UTF-8 characters are allowed.
bool is_space_or_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

}  // namespace

Expected<RoomAlias, std::string> parse_room_alias(std::string_view text) {
  auto parts = split_sigil_identifier(text, '#');
  if (!parts)
    return unexpected(std::move(parts.error()));
  if (!parts->server_name)
    return unexpected(std::string("missing ':'"));
  if (parts->localpart.empty())
    return unexpected(std::string("empty localpart"));
  if (std::any_of(parts->localpart.begin(), parts->localpart.end(), is_space_or_control)) {
    return unexpected(std::string("invalid character in localpart"));
  }
  if (auto server = parse_server_name(*parts->server_name); !server) {
    return unexpected(std::move(server.error()));
  }
  return RoomAlias(std::string(text), 1 + parts->localpart.size());
}

}  // namespace halvorsine::sdk::ids
