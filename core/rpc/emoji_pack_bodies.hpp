/*
 * Declares the emoji pack query as a coroutine; it takes the client and the room id by value, so
 * its frame owns them while it is suspended.
 */
#pragma once

// The body of `HalvorClient.emojiPacks`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/emoji_pack.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<std::vector<records::EmojiPack>, CoreError>> rpc_client_emoji_packs(
    std::shared_ptr<HalvorClient> client, std::optional<std::string> room_id);

}  // namespace halvorsine::rpc
