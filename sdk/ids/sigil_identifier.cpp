/*
 * Splits an identifier at its first ':' and checks the pieces. The split comes first and gives
 * views into the caller's text, so that text must outlive the parts. The checks on localpart and
 * server name follow, with the allowed localpart characters passed in as a function.
 */
#include "sdk/ids/sigil_identifier.hpp"

#include <algorithm>

#include "sdk/ids/server_name.hpp"

namespace halvorsine::sdk::ids {

Expected<SigilParts, std::string> split_sigil_identifier(std::string_view text, char sigil) {
  if (text.empty() || text.front() != sigil) {
    return unexpected(std::string("missing leading '") + sigil + "'");
  }
  if (text.size() > kMaxIdentifierLength)
    return unexpected(std::string("longer than 255 bytes"));
  const std::string_view body = text.substr(1);
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos)
    return SigilParts{body, std::nullopt};
  // Later colons stay with the server name: "@al:example.org:8448" gives "example.org:8448", port
  // included.
  return SigilParts{body.substr(0, colon), body.substr(colon + 1)};
}

bool is_printable_ascii_without_colon(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x21 && c <= 0x7E && c != ':'; });
}

Expected<std::size_t, std::string> check_server_parts(const SigilParts& parts,
                                                      bool (*localpart_fits)(std::string_view)) {
  if (!parts.server_name)
    return unexpected(std::string("missing ':'"));
  if (parts.localpart.empty())
    return unexpected(std::string("empty localpart"));
  if (!localpart_fits(parts.localpart))
    return unexpected(std::string("invalid character in localpart"));
  if (auto server = parse_server_name(*parts.server_name); !server)
    return unexpected(std::move(server.error()));
  // The sigil takes one byte before the localpart: for "@alice:example.org" the ':' is at 1 + 5 =
  // 6.
  return 1 + parts.localpart.size();
}

}  // namespace halvorsine::sdk::ids
