#pragma once

#include <string_view>

namespace halvorsine::sdk::ids {

// Ids that newer room versions derive from a SHA-256 hash carry it as 43 characters of unpadded
// Base64: event ids of room version 3 in the standard alphabet, event ids from version 4 and room
// ids from version 12 in the URL-safe alphabet.
bool is_url_safe_reference_hash(std::string_view text);
bool is_standard_reference_hash(std::string_view text);

}  // namespace halvorsine::sdk::ids
