#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/records/emoji_pack.hpp"
#include "core/records/json_value.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {
struct ClientState;
}

// Custom emoji and sticker packs: the user's own pack (account data), the packs a room or space
// shares (state events), and the rooms whose packs the user enabled everywhere (account data).
namespace halvorsine::emoji {

// The account-data and state types of image packs, as the clients that share packs name them.
inline constexpr const char* kUserEmotesType = "im.ponies.user_emotes";
inline constexpr const char* kEmoteRoomsType = "im.ponies.emote_rooms";
inline constexpr const char* kLegacyRoomEmotesType = "im.ponies.room_emotes";
inline constexpr const char* kRoomImagePackType = "m.room.image_pack";

// Every pack usable in `room_id`, or everywhere without one, each pack once, in this order: the
// user's pack, the room's own packs, the packs of the canonical parent spaces up to five levels
// up, the packs of the enabled rooms. Read afresh from the homeserver each time; only a failed
// read of the account data fails the call, rooms that cannot be read add nothing.
boost::asio::awaitable<Expected<std::vector<records::EmojiPack>, rpc::CoreError>> emoji_packs(
    const client::ClientState& state, std::optional<std::string> room_id);

// One pack, or none when it has no usable image. Named by `content.pack.display_name` when it is
// a string, else by its id; its avatar only when it is an mxc:// URI.
std::optional<records::EmojiPack> parse_emoji_pack(const std::string& id,
                                                   const std::optional<std::string>& room_id,
                                                   const records::JsonValue& content);

// The packs among a room's state events: the legacy type's first, then the standard type's,
// one pack per state key (the first that gives one), only the state keys in `filter` when
// one is given.
std::vector<records::EmojiPack> room_emoji_packs(
    const std::string& room_id, const std::vector<records::JsonValue>& events,
    const std::optional<std::set<std::string>>& filter);

}  // namespace halvorsine::emoji
