/*
 * Uploads media for one room, choosing between a plain and an encrypted upload by the room's
 * encryption state, and returns the JSON source that fits the choice. Room lookup, encryption
 * query and upload run in that order, and the first failure ends the call.
 */
#include "core/sending/room_upload.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/media/media_upload.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::sending {

using nlohmann::json;

boost::asio::awaitable<Expected<records::SharedJson, rpc::CoreError>> upload_for_room(
    const client::ClientState& state, std::string_view room_id, std::span<const std::uint8_t> bytes,
    std::string_view mime_type, sdk::media::UploadWatch watch) {
  const auto& client = *state.client;
  auto room = client::find_room(client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto encryption = co_await sdk::room_actions::room_encryption_state(client, **room);
  if (!encryption)
    co_return unexpected(rpc::core_error_from_sdk(encryption.error()));

  // Only a definite not_encrypted takes the plain path; every other state falls through to the
  // encrypted upload.
  if (*encryption == sdk::rooms::EncryptionState::not_encrypted) {
    auto uri = co_await sdk::media::upload_plain(client, bytes, mime_type, std::move(watch));
    if (!uri)
      co_return unexpected(rpc::core_error_from_sdk(uri.error()));
    co_return records::SharedJson(json{{"url", std::move(*uri)}});
  }
  auto record = co_await sdk::media::upload_encrypted(client, bytes, std::move(watch));
  if (!record)
    co_return unexpected(rpc::CoreError::sdk(record.error().message()));
  // The record arrives as JSON text; parsing it nests it as an object instead of a quoted string.
  co_return records::SharedJson(json{{"file", json::parse(*record)}});
}

}  // namespace halvorsine::sending
