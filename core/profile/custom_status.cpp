/*
 * Keeps one status in two places, the profile field and the presence message, by writing the field
 * first and sending the presence after it. The field's result is held back until the presence has
 * been sent, and `status_outcome` then picks the one answer. Setting a blank text takes the
 * clearing path.
 */
#include "core/profile/custom_status.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/profile/presence_service.hpp"
#include "core/profile/user_profile.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/profile_fields.hpp"

namespace halvorsine::profile {
namespace {

// The presence's failure first, then the field's.
Expected<Unit, rpc::CoreError> status_outcome(const Expected<Unit, sdk::Error>& field,
                                              Expected<Unit, rpc::CoreError> presence) {
  // When both fail, the caller sees the presence's error and the field's is dropped.
  if (!presence)
    return presence;
  if (!field)
    return unexpected(rpc::core_error_from_sdk(field.error()));
  return Unit{};
}

}  // namespace

std::uint64_t status_expiry_from(double milliseconds) {
  constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
  // NaN needs its own test: it compares false with everything and would reach the cast below,
  // which is undefined for it.
  if (std::isnan(milliseconds) || milliseconds <= 0)
    return 0;
  // 2^64 and above, the nearest double to the largest value included.
  if (milliseconds >= 18446744073709551616.0)
    return kLargest;
  // In range by now, so the cast is defined: 1.5 gives 1 and 0.5 gives 0.
  return static_cast<std::uint64_t>(std::trunc(milliseconds));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_custom_status(
    const sdk::client::Client& client, const std::string& text, std::optional<double> expires_at,
    records::Presence presence) {
  // Trimmed and cut once, so that the field and the presence carry the same text.
  auto kept = custom_status_text(text);
  if (kept.empty())
    co_return co_await clear_own_status(client, presence);
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  nlohmann::json status = {{"text", kept}};
  // A negative expiry is written as 0, which `custom_status_from_json` reads as already reached.
  if (expires_at)
    status["expires_at"] = status_expiry_from(*expires_at);
  auto field = co_await sdk::api::set_profile_field(client.api(), *own, kCustomStatusField,
                                                    std::move(status));
  auto sent = co_await send_own_presence(client, presence, kept);
  co_return status_outcome(field, std::move(sent));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> clear_own_status(
    const sdk::client::Client& client, records::Presence presence) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto field = co_await sdk::api::delete_profile_field(client.api(), *own, kCustomStatusField);
  auto sent = co_await send_own_presence(client, presence, std::nullopt);
  co_return status_outcome(field, std::move(sent));
}

}  // namespace halvorsine::profile
