/*
 * Trims the name, then either sets or deletes the "displayname" field, with one error check for
 * both requests.
 */
#include "core/profile/display_name.hpp"

#include "core/notifications/trim_white_space.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/profile_fields.hpp"

namespace halvorsine::profile {

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_own_display_name(
    const sdk::client::Client& client, const std::string& name) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  const auto trimmed = notifications::trim_white_space(name);
  // A placeholder that one of the two branches replaces before it is read.
  Expected<Unit, sdk::Error> done = Unit{};
  // A name such as " \t " trims to nothing and deletes the field instead of storing an empty name.
  if (trimmed.empty())
    done = co_await sdk::api::delete_profile_field(client.api(), *own, "displayname");
  else
    done = co_await sdk::api::set_profile_field(client.api(), *own, "displayname", trimmed);
  if (!done)
    co_return unexpected(rpc::core_error_from_sdk(done.error()));
  co_return Unit{};
}

}  // namespace halvorsine::profile
