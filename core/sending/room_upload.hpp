#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/media/upload_body.hpp"

namespace halvorsine::client {
struct ClientState;
}

namespace halvorsine::sending {

// Uploads `bytes` for the room and answers their media source: {"file": the encrypted-file
// record} unless the room is known not to be encrypted, {"url": the content URI} when it is
// known to be plain. A room whose encryption the store cannot tell yet is asked on the server
// first: a file never goes out in the clear on a guess. The bytes must outlive the call.
// Errors: the room's lookup; `sdk` (with the layer's text) for a failed encrypted upload;
// `matrix` or `sdk` for a failed plain one.
boost::asio::awaitable<Expected<records::SharedJson, rpc::CoreError>> upload_for_room(
    const client::ClientState& state, std::string_view room_id, std::span<const std::uint8_t> bytes,
    std::string_view mime_type, sdk::media::UploadWatch watch = {});

}  // namespace halvorsine::sending
