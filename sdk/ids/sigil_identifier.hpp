#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// The longest identifier, in bytes, sigil and server name included.
inline constexpr std::size_t kMaxIdentifierLength = 255;

// An identifier split after its sigil at the first ':' ("@alice:example.org" gives "alice" and
// "example.org"). The server name part is only split off, not checked.
struct SigilParts {
  std::string_view localpart;
  std::optional<std::string_view> server_name;
};

// Checks the leading sigil and the length, then splits. Causes: "missing leading '@'" (with the
// sigil asked for), "longer than 255 bytes".
Expected<SigilParts, std::string> split_sigil_identifier(std::string_view text, char sigil);

// True when every byte is printable ASCII other than ':' (the localpart characters that every
// room version accepts in user ids, and the characters of opaque ids).
bool is_printable_ascii_without_colon(std::string_view text);

// Checks the parts of an identifier that names its server: a localpart that is not empty and
// that `localpart_fits` accepts, and a valid server name. Answers the position of the ':' in the
// whole text. Causes: "missing ':'", "empty localpart", "invalid character in localpart", or
// the server name's own.
Expected<std::size_t, std::string> check_server_parts(const SigilParts& parts,
                                                      bool (*localpart_fits)(std::string_view));

}  // namespace halvorsine::sdk::ids
