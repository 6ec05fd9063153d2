#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace halvorsine::test_homeserver {

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~), so the result
// is safe as one path segment or one query value. The segments "." and ".." are encoded whole.
std::string percent_encode(std::string_view text);

// Appends each segment, percent-encoded, to a fixed prefix:
// build_path("/_matrix/client/v3/rooms", {room_id, "send", "m.room.message", txn_id}).
std::string build_path(std::string_view prefix, std::initializer_list<std::string_view> segments);

}  // namespace halvorsine::test_homeserver
