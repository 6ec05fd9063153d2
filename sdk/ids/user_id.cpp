/*
 * Turns text into a user id: the split must succeed before the parts are checked, and the ':'
 * position the check answers is kept for slicing later.
 */
#include "sdk/ids/user_id.hpp"

#include "sdk/ids/sigil_identifier.hpp"

namespace halvorsine::sdk::ids {

Expected<UserId, std::string> parse_user_id(std::string_view text) {
  auto parts = split_sigil_identifier(text, '@');
  if (!parts)
    return unexpected(std::move(parts.error()));
  auto colon = check_server_parts(*parts, is_printable_ascii_without_colon);
  if (!colon)
    return unexpected(std::move(colon.error()));
  return UserId(std::string(text), *colon);
}

}  // namespace halvorsine::sdk::ids
