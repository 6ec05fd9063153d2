#pragma once

// A room's picture: uploaded and set, or cleared.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// Whether the text is a MIME type: a type and a subtype of token characters, parameters
// allowed. Nothing checks that it names an image.
bool is_mime_type(const std::string& text);

// Uploads the image (refused before anything is sent when the own user has not joined) and
// sets it with its type as the room's avatar. A bad type is `invalidId` "unknown image type".
boost::asio::awaitable<rooms::CoreResult> set_room_avatar(
    std::shared_ptr<sdk::client::Client> client, std::string room_id,
    std::vector<std::uint8_t> image, std::string mime_type);

// An empty `m.room.avatar`; the file stays in the media repository.
boost::asio::awaitable<rooms::CoreResult> remove_room_avatar(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

}  // namespace halvorsine::room_admin
