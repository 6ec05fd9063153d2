#pragma once

// Small helpers around the live objects, used by the feature modules.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/auth/pending_login.hpp"
#include "core/records/emoji_pack.hpp"
#include "core/records/json_value.hpp"
#include "core/records/room_filter.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {
class HalvorClient;
}

namespace halvorsine::rpc {

class RoomFilterSender;

// The props of a client: {"session": its session or null, "userId": its user id or null}.
records::JsonValue client_props(const client::HalvorClient& client);

// The props of a pending browser sign-in: {"url": url}.
records::JsonValue pending_login_props(std::string_view url);

// A `PendingLogin` for a browser sign-in just started: its URL is a copy of the state's.
std::shared_ptr<auth::PendingLogin> new_pending_login(auth::PendingSignIn state);

// Takes the pending state out of the object, once: a second take (by `finish` or `abort`)
// fails with "this sign-in already finished".
Expected<auth::PendingSignIn, CoreError> take_pending_login_state(auth::PendingLogin& login);

// Queues a filter for a running room list; dropped silently when the list has ended.
void send_room_filter(const RoomFilterSender& sender, records::RoomFilter filter);

// Each byte as two lower-case hexadecimal digits, nothing between them.
std::string to_hex_string(std::span<const std::uint8_t> bytes);

// A raw event's "origin_server_ts" when it is a non-negative integer.
std::optional<std::uint64_t> read_origin_server_ts(const records::JsonValue& event);

// A raw event's "state_key" when it is a string.
std::optional<std::string> raw_state_key(const records::JsonValue& event);

// Whether a raw event's "type" is the string `type`.
bool raw_event_has_type(std::string_view type, const records::JsonValue& event);

// One image of an image pack, or nothing when it has no string "url" that is an mxc:// URI. Its
// usage is its own "usage" array, else the pack's usage list (`pack_usage`, null when the pack has
// none); without either it is both an emoji and a sticker.
std::optional<records::PackImage> parse_pack_image(const records::JsonValue* pack_usage,
                                                   std::string_view shortcode,
                                                   const records::JsonValue& image);

}  // namespace halvorsine::rpc
