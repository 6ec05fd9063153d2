/*
 * Reads and writes the banner as one field of the profile. Reading fetches the whole profile and
 * picks the field out; writing uploads the image first, because the field holds the URI that the
 * upload answers.
 */
#include "core/profile/banner.hpp"

#include "core/profile/user_profile.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/api/profile_fields.hpp"
#include "sdk/media/media_upload.hpp"

namespace halvorsine::profile {

boost::asio::awaitable<Expected<std::optional<std::string>, rpc::CoreError>> fetch_banner(
    const sdk::client::Client& client, const std::string& user_id) {
  auto profile = co_await fetch_profile_fields(client, user_id);
  if (!profile)
    co_return unexpected(std::move(profile.error()));
  const auto* url = sdk::api::string_field(*profile, kBannerField);
  co_return url ? std::optional<std::string>(*url) : std::nullopt;
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_own_banner(
    sdk::client::Client& client, std::optional<std::vector<std::uint8_t>> image,
    const std::optional<std::string>& mime_type) {
  // Checked before the upload, so nothing is sent without a signed-in user.
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  // A missing image means removal; an image of zero bytes is still present and goes on to the
  // upload.
  if (!image) {
    auto removed = co_await sdk::api::delete_profile_field(client.api(), *own, kBannerField);
    if (!removed)
      co_return unexpected(rpc::core_error_from_sdk(removed.error()));
    co_return Unit{};
  }
  auto uri =
      co_await sdk::media::upload_media(client, std::move(*image), mime_type.value_or("image/png"));
  if (!uri)
    co_return unexpected(rpc::core_error_from_sdk(uri.error()));
  // When this fails the upload has already happened, and nothing here takes it back.
  auto set = co_await sdk::api::set_profile_field(client.api(), *own, kBannerField, *uri);
  if (!set)
    co_return unexpected(rpc::core_error_from_sdk(set.error()));
  co_return Unit{};
}

}  // namespace halvorsine::profile
