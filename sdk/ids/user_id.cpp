#include "sdk/ids/user_id.hpp"

#include "sdk/ids/server_name.hpp"
#include "sdk/ids/sigil_identifier.hpp"

namespace halvorsine::sdk::ids {

Expected<UserId, std::string> parse_user_id(std::string_view text) {
  auto parts = split_sigil_identifier(text, '@');
  if (!parts)
    return unexpected(std::move(parts.error()));
  if (!parts->server_name)
    return unexpected(std::string("missing ':'"));
  if (parts->localpart.empty())
    return unexpected(std::string("empty localpart"));
  if (!is_printable_ascii_without_colon(parts->localpart)) {
    return unexpected(std::string("invalid character in localpart"));
  }
  if (auto server = parse_server_name(*parts->server_name); !server) {
    return unexpected(std::move(server.error()));
  }
  return UserId(std::string(text), 1 + parts->localpart.size());
}

}  // namespace halvorsine::sdk::ids
