/*
 * Changes the avatar through one SDK call that takes either a content URI or none. Setting uploads
 * the image first to get that URI; removing needs no upload.
 */
#include "core/profile/own_avatar.hpp"

#include <optional>

#include "core/room_admin/room_avatar.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/profile_fields.hpp"
#include "sdk/media/media_upload.hpp"

namespace halvorsine::profile {

boost::asio::awaitable<Expected<std::string, rpc::CoreError>> set_own_avatar(
    sdk::client::Client& client, std::vector<std::uint8_t> image, const std::string& mime_type) {
  // Comes before the upload, so that no image is sent when there is no user to set it for.
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  const std::string type = room_admin::is_mime_type(mime_type) ? mime_type : "image/png";
  auto uri = co_await sdk::media::upload_media(client, std::move(image), type);
  if (!uri)
    co_return unexpected(rpc::core_error_from_sdk(uri.error()));
  // The URI is passed on before it is moved into the answer below; the order matters.
  auto set = co_await sdk::api::set_own_avatar(client.api(), *own, *uri);
  if (!set)
    co_return unexpected(rpc::core_error_from_sdk(set.error()));
  co_return std::move(*uri);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> remove_own_avatar(
    const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  // The qualified name picks the SDK's function, not the one above; no URI means no avatar.
  auto removed = co_await sdk::api::set_own_avatar(client.api(), *own, std::nullopt);
  if (!removed)
    co_return unexpected(rpc::core_error_from_sdk(removed.error()));
  co_return Unit{};
}

}  // namespace halvorsine::profile
